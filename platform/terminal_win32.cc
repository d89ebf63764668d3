#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#include <windows.h>

#include "platform/terminal.h"
#include "platform/win32_text.h"

namespace vrn {
namespace {

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

void Write(HANDLE out, std::wstring_view text) {
  DWORD n = 0;
  WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
}

Error ReadLine(HANDLE in, std::wstring* line) {
  for (;;) {
    wchar_t c;
    DWORD n = 0;
    if (!ReadConsoleW(in, &c, 1, &n, nullptr)) return Error::New("reading the console failed");
    if (n == 0) return Error::New("reading the console: input ended before a line end");
    if (c == L'\n') break;
    line->push_back(c);
  }
  if (!line->empty() && line->back() == L'\r') line->pop_back();
  return {};
}

}  // namespace

Result<std::optional<std::string>> ReadSecretFromTerminal(std::string_view prompt) {
  HANDLE in = OpenConsole(L"CONIN$");
  if (in == INVALID_HANDLE_VALUE) return {std::nullopt, {}};
  HANDLE out = OpenConsole(L"CONOUT$");
  DWORD saved = 0;
  if (out == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &saved)) {
    CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    return {std::nullopt, {}};
  }
  Write(out, Widen(prompt));
  SetConsoleMode(in, (saved & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
  std::wstring line;
  Error err = ReadLine(in, &line);
  SetConsoleMode(in, saved);
  Write(out, L"\r\n");
  CloseHandle(out);
  CloseHandle(in);
  if (err) return {std::nullopt, err};
  return {Narrow(line), {}};
}

}  // namespace vrn
