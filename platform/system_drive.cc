/*
 * Puts a drive in front of a path rooted without one, and returns drive-qualified, relative, UNC
 * and empty paths unchanged.
 */
#include "platform/system_drive.h"

namespace vrn {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string RootedOnDrive(std::string_view drive, std::string_view path) {
  bool rooted = !path.empty() && IsSeparator(path[0]);
  bool unc = path.size() > 1 && IsSeparator(path[0]) && IsSeparator(path[1]);
  if (!rooted || unc) return std::string(path);
  return std::string(drive) + std::string(path);
}

}  // namespace vrn
