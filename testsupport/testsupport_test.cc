// What the other tests lean on without checking it themselves.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "testsupport/files.h"
#include "testsupport/program_run.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

TEST(TempDirTest, GoesWithEverythingInIt) {
  std::string path;
  {
    auto [dir, err] = TempDir::Create("vrn-testsupport");
    ASSERT_FALSE(err) << err.text();
    path = dir.path();
    fs::create_directories(dir.Path("a/b"));
    WriteFile(dir.Path("a/b/c"), "x");
    EXPECT_EQ(ReadFile(dir.Path("a/b/c")), "x");
    TempDir moved = std::move(dir);
    EXPECT_EQ(moved.path(), path);
  }
  EXPECT_FALSE(fs::exists(path));

  auto [none, err] = TempDir::Create("x", "/nonexistent");
  EXPECT_EQ(err.text(), "mkdtemp /nonexistent/x-XXXXXX: No such file or directory");
}

// Wine's console draws blanks as cursor moves and hides the cursor while it
// draws; a native program's text arrives as written, its LF as CR LF.
TEST(ShownTextTest, ReadsBackWhatTheTerminalShows) {
  EXPECT_EQ(ShownText("link code: \xC3\xA9\r\n"), "link code: \xC3\xA9\n");
  EXPECT_EQ(ShownText("\x1b[?25lE\x1b[?25h\x1b[?25lrr\x1b[K\x1b[1Ca\x1b[K\x1b[3Cb\x1b[Cc\r\r\n"),
            "Err a   b c\n");
  EXPECT_EQ(ShownText("a\x1b=b\x1b["), "ab");  // a two-byte sequence; one cut off
}

// A launcher gets the program's path and the arguments; the program's own
// name for itself is not the launcher's to change.
TEST(RunTest, StartsTheProgramThroughItsLauncher) {
  const Program direct{{}, "/bin/sh", {}};
  const Program launched{{"/usr/bin/env", "-u", "X"}, "/bin/sh", {"Y=y"}};
  // The shell's own argv[0], then its $0 (the argument after the script).
  const std::vector<std::string> args = {
      "-c", "tr '\\0' '\\n' </proc/$$/cmdline | head -n 1; echo \"$0 $X $Y\"; echo e >&2; exit 3",
      "a"};
  RunOptions opts;
  opts.env = {"PATH=/usr/bin:/bin", "X=x"};
  opts.argv0 = "named";
  struct {
    const Program& program;
    std::string out;
  } cases[] = {{direct, "named\na x \n"}, {launched, "/bin/sh\na  y\n"}};
  for (const auto& c : cases) {
    Ran ran = testsupport::Run(c.program, args, opts);
    EXPECT_EQ(ran.out, c.out);
    EXPECT_EQ(ran.err, "e\n");
    EXPECT_EQ(ran.status, 3);
  }
}

TEST(RunTest, TheEnvironmentCanNameTheProgramAndItsLauncher) {
  EXPECT_EQ(ProgramUnderTest("/built").path, "/built");
  setenv("VRN_TEST_PROGRAM", "/other.exe", 1);
  setenv("VRN_TEST_LAUNCHER", " /usr/bin/wine64  --flag ", 1);
  setenv("VRN_TEST_LAUNCHER_ENV", "VRN_TEST_PREFIX VRN_TEST_UNSET", 1);
  setenv("VRN_TEST_PREFIX", "/tmp/prefix", 1);
  Program program = ProgramUnderTest("/built");
  for (const char* name :
       {"VRN_TEST_PROGRAM", "VRN_TEST_LAUNCHER", "VRN_TEST_LAUNCHER_ENV", "VRN_TEST_PREFIX"}) {
    unsetenv(name);
  }
  EXPECT_EQ(program.path, "/other.exe");
  EXPECT_EQ(program.launcher, (std::vector<std::string>{"/usr/bin/wine64", "--flag"}));
  EXPECT_EQ(program.env, (std::vector<std::string>{"VRN_TEST_PREFIX=/tmp/prefix"}));
}

}  // namespace
}  // namespace testsupport
