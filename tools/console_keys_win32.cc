// Tests only: a user typing at a Windows program's console prompt, as key
// events (Wine's console drops some control characters typed on its Unix
// terminal, but passes key events on as Windows does).
//
//   console_keys KEYS PROGRAM [ARGUMENT...]
//
// Starts PROGRAM on this console, waits until the console's input has echo
// off (the prompt is up), writes KEYS as key presses and ends with the
// program's exit code. In KEYS, ^ and a capital letter is that letter with
// Ctrl held (^Z: Ctrl-Z, ^M: Enter); every other character is typed as it is.
// Exit code 100: the program could not be started or never asked.
#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

#include "platform/process_text.h"
#include "platform/win32_text.h"

namespace {

constexpr int kFailed = 100;

INPUT_RECORD Key(wchar_t c, WORD vk, DWORD ctrl, bool down) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = vk;
  r.Event.KeyEvent.uChar.UnicodeChar = c;
  r.Event.KeyEvent.dwControlKeyState = ctrl;
  return r;
}

// A press and a release for each key of keys.
std::vector<INPUT_RECORD> Presses(const std::wstring& keys) {
  std::vector<INPUT_RECORD> events;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    wchar_t c = keys[i];
    WORD vk = static_cast<WORD>(std::towupper(c));
    DWORD ctrl = 0;
    if (c == L'^' && i + 1 < keys.size()) {
      vk = keys[++i];
      // Ctrl and a letter types the letter's control character; Ctrl-M is
      // the Enter key's CR, typed without Ctrl.
      c = static_cast<wchar_t>(vk - L'A' + 1);
      if (vk == L'M') vk = VK_RETURN;
      ctrl = vk == VK_RETURN ? 0 : LEFT_CTRL_PRESSED;
    }
    events.push_back(Key(c, vk, ctrl, true));
    events.push_back(Key(c, vk, ctrl, false));
  }
  return events;
}

// Whether the program turned echo off within ten seconds.
bool PromptIsUp(HANDLE in) {
  for (int waited = 0; waited < 10000; waited += 10) {
    DWORD mode = 0;
    if (GetConsoleMode(in, &mode) && (mode & ENABLE_ECHO_INPUT) == 0) return true;
    Sleep(10);
  }
  return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return kFailed;
  std::vector<std::string> args;
  for (int i = 3; i < argc; ++i) args.push_back(vrn::Narrow(argv[i]));
  std::wstring command = vrn::Widen(vrn::WindowsCommandLine(vrn::Narrow(argv[2]), args));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(argv[2], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &child)) {
    return kFailed;
  }
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  std::vector<INPUT_RECORD> events = Presses(argv[1]);
  DWORD written = 0;
  if (in == INVALID_HANDLE_VALUE || !PromptIsUp(in) ||
      !WriteConsoleInputW(in, events.data(), static_cast<DWORD>(events.size()), &written)) {
    TerminateProcess(child.hProcess, kFailed);
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = kFailed;
  GetExitCodeProcess(child.hProcess, &code);
  return static_cast<int>(code);
}
