#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/file.h"

namespace vrn {
namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vrn-file-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { (void)!system(("rm -rf " + dir_).c_str()); }

  std::string Path(const std::string& name) { return dir_ + "/" + name; }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& path) {
    std::ostringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
  }

  std::string dir_;
};

TEST_F(FileTest, ReadsInPiecesUntilAnEmptyRead) {
  Put(Path("in"), std::string("abcde\0\x7e", 7));
  auto [file, err] = OpenForReading(Path("in"));
  ASSERT_FALSE(err) << err.text();
  char buf[4];
  std::string got;
  for (;;) {
    auto [n, rerr] = file->Read(buf, sizeof(buf));
    ASSERT_FALSE(rerr) << rerr.text();
    if (n == 0) break;
    got.append(buf, n);
  }
  EXPECT_EQ(got, std::string("abcde\0\x7e", 7));
  EXPECT_FALSE(file->Close());
  EXPECT_FALSE(file->Close());
}

TEST_F(FileTest, CreateEmptiesAnExistingFile) {
  Put(Path("out"), "old contents");
  auto [file, err] = CreateForWriting(Path("out"));
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(Get(Path("out")), "");
  EXPECT_FALSE(file->Write("new"));
  EXPECT_FALSE(file->Write(std::string("\0x", 2)));
  EXPECT_FALSE(file->Close());
  EXPECT_EQ(Get(Path("out")), std::string("new\0x", 5));
}

TEST_F(FileTest, SizeOfAFile) {
  Put(Path("five"), "12345");
  Put(Path("empty"), "");
  EXPECT_EQ(FileSize(Path("five")).value, 5u);
  auto [size, err] = FileSize(Path("empty"));
  EXPECT_FALSE(err);
  EXPECT_EQ(size, 0u);
}

TEST_F(FileTest, FailuresCarryTheSystemMessage) {
  std::string missing = Path("missing");
  EXPECT_EQ(OpenForReading(missing).err.text(), "open " + missing + ": No such file or directory");
  EXPECT_EQ(FileSize(missing).err.text(), "open " + missing + ": No such file or directory");
  std::string no_dir = Path("nodir/out");
  EXPECT_EQ(CreateForWriting(no_dir).err.text(), "open " + no_dir + ": No such file or directory");
  EXPECT_EQ(CreateForWriting(dir_).err.text(), "open " + dir_ + ": Is a directory");

  auto [dir, err] = OpenForReading(dir_);  // a directory opens, but reads fail
  ASSERT_FALSE(err);
  char buf[8];
  EXPECT_EQ(dir->Read(buf, sizeof(buf)).err.text(), "read " + dir_ + ": Is a directory");
}

}  // namespace
}  // namespace vrn
