// Text conversions shared by the Windows implementations: the project speaks
// UTF-8, the Windows API UTF-16, and error texts come from the system.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vrn {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The system's English message for a Windows error code, without the CR LF
// (and blanks) that end it.
std::string SystemMessage(DWORD code);

}  // namespace vrn
