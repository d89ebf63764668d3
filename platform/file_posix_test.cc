/*
 * Tests the POSIX file layer against real files in a scratch directory from TempDirTest. The cases
 * check that binary contents survive reads and writes, that creating a file empties it, that sizes
 * come out right, and that failures carry the path and the system's message.
 */
#include <gtest/gtest.h>

#include "platform/file.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir_test.h"

namespace vrn {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

class FileTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    // ASSERT_NO_FATAL_FAILURE stops SetUp when the base setup failed, so dir_ is never taken from
    // a scratch directory that was not made.
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    dir_ = scratch_.path();
  }

  std::string Path(const std::string& name) { return scratch_.Path(name); }
  std::string dir_;
};

TEST_F(FileTest, ReadsInPiecesUntilAnEmptyRead) {
  // Seven bytes, one of them a NUL, read through a 4-byte buffer: the reads return 4, then 3, then
  // 0 bytes.
  WriteFile(Path("in"), std::string("abcde\0\x7e", 7));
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
  // The second Close finds the file closed already and reports no error.
  EXPECT_FALSE(file->Close());
}

TEST_F(FileTest, CreateEmptiesAnExistingFile) {
  WriteFile(Path("out"), "old contents");
  auto [file, err] = CreateForWriting(Path("out"));
  ASSERT_FALSE(err) << err.text();
  // The old contents are gone as soon as the file is opened, before any write.
  EXPECT_EQ(ReadFile(Path("out")), "");
  EXPECT_FALSE(file->Write("new"));
  EXPECT_FALSE(file->Write(std::string("\0x", 2)));
  EXPECT_FALSE(file->Close());
  EXPECT_EQ(ReadFile(Path("out")), std::string("new\0x", 5));
}

TEST_F(FileTest, SizeOfAFile) {
  WriteFile(Path("five"), "12345");
  WriteFile(Path("empty"), "");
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

  // On POSIX, opening a directory for reading succeeds; only the read fails, with "Is a
  // directory".
  auto [dir, err] = OpenForReading(dir_);  // a directory opens, but reads fail
  ASSERT_FALSE(err);
  char buf[8];
  EXPECT_EQ(dir->Read(buf, sizeof(buf)).err.text(), "read " + dir_ + ": Is a directory");
}

}  // namespace
}  // namespace vrn
