#include "vrncli/base_name.h"

#include <gtest/gtest.h>

namespace vrncli {
namespace {

TEST(BaseNameTest, ReducesWindowsAndPosixPaths) {
  const struct {
    const char* path;
    const char* base;
  } cases[] = {
      {"C:\\fw\\app.bin", "app.bin"},
      {"C:/fw/app.bin", "app.bin"},
      {"fw/app.sig", "app.sig"},
      {"D:app.bin", "app.bin"},
      {"C:\\fw\\", "fw"},
      {"\\\\srv\\share\\app.bin", "app.bin"},
      {"C:", "\\"},
      {"/", "\\"},
      {"", "."},
      {"app.bin", "app.bin"},
      {"/tmp/build/fw.bin", "fw.bin"},
      {"mixed\\dir/fw.bin//", "fw.bin"},
      {"1:fw.bin", "1:fw.bin"},  // not a drive letter
      // The share prefix is the volume: nothing is left after it.
      {"\\\\srv\\share", "\\"},
      {"//srv/share/", "\\"},
      // No share prefix: a name after the server is missing or begins with '.'.
      {"\\\\srv", "srv"},
      {"\\\\srv\\.hidden", ".hidden"},
      {"\\\\.\\COM1", "COM1"},
      {"\\\\\\srv\\share", "share"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BaseName(c.path), c.base) << "path: " << c.path;
  }
}

}  // namespace
}  // namespace vrncli
