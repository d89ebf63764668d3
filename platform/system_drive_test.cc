/*
 * Checks RootedOnDrive on a table of paths where only one leading slash or backslash gets "C:"
 * added. On Windows, it also checks that RootedOnSystemDrive takes its drive from the Windows
 * directory.
 */
#include "platform/system_drive.h"

#include <gtest/gtest.h>

#include <string>

namespace vrn {
namespace {

TEST(SystemDriveTest, OnlyRootedPathsWithoutADriveMove) {
  const struct {
    const char* path;
    const char* want;
  } cases[] = {
      {R"(\Program Files (x86)\t.exe)", R"(C:\Program Files (x86)\t.exe)"},
      {"/tools/t.exe", "C:/tools/t.exe"},
      {R"(\)", R"(C:\)"},
      {R"(D:\t.exe)", R"(D:\t.exe)"},
      {"D:t.exe", "D:t.exe"},
      {R"(\\server\share\t.exe)", R"(\\server\share\t.exe)"},
      {"//server/share/t.exe", "//server/share/t.exe"},
      {R"(tools\t.exe)", R"(tools\t.exe)"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Streaming the path names the failing case in the output.
    EXPECT_EQ(RootedOnDrive("C:", c.path), c.want) << c.path;
  }
}

#ifdef _WIN32
// Wine's Windows directory is C:\windows, whatever drive the test runs from.
TEST(SystemDriveTest, SystemDriveIsTheWindowsDirectorysDrive) {
  EXPECT_EQ(RootedOnSystemDrive(R"(\Program Files\t.exe)"), R"(C:\Program Files\t.exe)");
}
#endif

}  // namespace
}  // namespace vrn
