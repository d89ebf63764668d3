#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#include <windows.h>

#include <atomic>
#include <string_view>

#include "platform/console_win32.h"
#include "platform/terminal.h"
#include "platform/win32_text.h"

namespace vrn {
namespace {

// The console input whose mode the prompt changed and the mode it had, for
// the control handler, which runs on a thread of its own.
std::atomic<HANDLE> g_console_in{nullptr};
DWORD g_saved_mode = 0;
std::atomic<bool> g_interrupted{false};

// Ctrl-C, Ctrl-Break or the console closing at the prompt: the console gets
// its mode back, and the next handler (the system's) ends the process as it
// would have without the prompt.
BOOL WINAPI RestoreConsole(DWORD) {
  g_interrupted = true;
  if (HANDLE in = g_console_in.load()) SetConsoleMode(in, g_saved_mode);
  return FALSE;
}

// While it lives, the control handler restores the console's mode.
class InterruptGuard {
 public:
  InterruptGuard(HANDLE in, DWORD saved) {
    g_saved_mode = saved;
    g_console_in = in;
    SetConsoleCtrlHandler(RestoreConsole, TRUE);
  }
  ~InterruptGuard() {
    SetConsoleCtrlHandler(RestoreConsole, FALSE);
    g_console_in = nullptr;
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
};

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// Wipes a buffer that held the secret.
template <typename Text>
void Wipe(Text* text) {
  SecureZeroMemory(text->data(), text->capacity() * sizeof(typename Text::value_type));
}

// Appends c to the secret; a buffer that has to grow is wiped before it is
// given back.
void AppendSecret(std::wstring* secret, wchar_t c) {
  if (secret->size() == secret->capacity()) {
    std::wstring bigger;
    bigger.reserve(2 * secret->capacity() + 16);
    bigger.append(*secret);
    Wipe(secret);
    secret->swap(bigger);
  }
  secret->push_back(c);
}

// Ctrl-C ends the console read at once, but its handler runs on a thread
// that the system starts for it, possibly only after the read has returned:
// the handler gets a moment to show up before the read counts as failed.
bool InterruptArrives() {
  for (int waited = 0; waited < 500 && !g_interrupted; waited += 10) Sleep(10);
  return g_interrupted;
}

Error InputEnded() { return Error::New("reading the console: input ended before a line end"); }

// Ctrl-Z (U+001A) first on a line is how a console user ends input, as
// Ctrl-D is on a POSIX terminal; anywhere else it is no character of a PIN.
Error CheckEndOfInput(std::wstring_view line) {
  constexpr wchar_t kEndOfInput = L'\x1a';
  if (line.starts_with(kEndOfInput)) return InputEnded();
  if (line.find(kEndOfInput) != std::wstring_view::npos) {
    return Error::New("reading the console: the line holds a Ctrl-Z (end of input) inside it");
  }
  return {};
}

Error ReadLine(HANDLE in, std::wstring* line) {
  for (;;) {
    wchar_t c;
    DWORD n = 0;
    BOOL ok = ReadConsoleW(in, &c, 1, &n, nullptr);
    // An interrupted read: the control handler is ending the process.
    if ((!ok || n == 0) &&
        (g_interrupted || (GetLastError() == ERROR_OPERATION_ABORTED && InterruptArrives()))) {
      Sleep(INFINITE);
    }
    if (!ok) return Error::New("reading the console failed");
    if (n == 0) return InputEnded();
    if (c == L'\n') break;
    AppendSecret(line, c);
  }
  if (!line->empty() && line->back() == L'\r') line->pop_back();
  return CheckEndOfInput(*line);
}

// Shows the prompt on out and reads a line from in with echo off; the line
// end after it shows however the read ended.
Error Ask(HANDLE in, DWORD saved, HANDLE out, std::string_view prompt, std::wstring* line) {
  ConsoleWriter screen(out);
  Error err;
  {
    InterruptGuard guard(in, saved);
    // Echo goes off before the prompt shows.
    SetConsoleMode(in, (saved & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    (void)screen.Write(prompt);
    err = ReadLine(in, line);
    SetConsoleMode(in, saved);
  }
  (void)screen.Write("\r\n");
  return err;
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
  std::wstring line;
  line.reserve(64);
  Error err = Ask(in, saved, out, prompt, &line);
  CloseHandle(out);
  CloseHandle(in);
  std::string secret = err ? std::string() : Narrow(line);
  Wipe(&line);
  if (err) return {std::nullopt, err};
  Result<std::optional<std::string>> result{std::optional<std::string>(secret), {}};
  Wipe(&secret);
  return result;
}

}  // namespace vrn
