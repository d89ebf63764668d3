/*
 * Reads the variable as UTF-16 with GetEnvironmentVariableW and narrows it to UTF-8.
 */
#include <windows.h>

#include "platform/environment.h"
#include "platform/win32_text.h"

namespace vrn {

std::optional<std::string> EnvironmentValue(const char* name) {
  const std::wstring wide_name = Widen(name);
  // A zero return serves both unset and empty; clearing first keeps an earlier failure's code from
  // making an empty value read as unset.
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  // The value may change between the two calls; try again until it fits.
  std::wstring value;
  for (;;) {
    value.resize(size);
    DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // When the buffer fits, the length excludes the NUL; otherwise it is the size needed. For
    // "ab": first call 3, second 2 < 3.
    if (length < size) {
      value.resize(length);
      return Narrow(value);
    }
    size = length;
  }
}

}  // namespace vrn
