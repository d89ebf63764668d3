#include <windows.h>

#include "platform/system_drive.h"
#include "platform/win32_text.h"

namespace vrn {

std::string RootedOnSystemDrive(std::string_view path) {
  wchar_t dir[MAX_PATH + 1];
  UINT n = GetSystemWindowsDirectoryW(dir, MAX_PATH + 1);
  // "C:\Windows" without fail on a working system; anything else leaves the
  // path as Windows would resolve it.
  if (n < 2 || n > MAX_PATH || dir[1] != L':') return std::string(path);
  return RootedOnDrive(Narrow(std::wstring_view(dir, 2)), path);
}

}  // namespace vrn
