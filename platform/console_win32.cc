/*
 * Converts each UTF-8 write to UTF-16 through one Utf8ToUtf16 kept across calls, then hands it to
 * WriteConsoleW until the console has taken all of it; the destructor flushes whatever the
 * converter still holds back.
 */
#include "platform/console_win32.h"

#include "platform/win32_text.h"

namespace vrn {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the console takes UTF-16");

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

ConsoleWriter::~ConsoleWriter() { (void)WriteUtf16(text_.Finish()); }

Error ConsoleWriter::Write(std::string_view utf8) { return WriteUtf16(text_.Convert(utf8)); }

Error ConsoleWriter::WriteUtf16(std::u16string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(console_, reinterpret_cast<const wchar_t*>(text.data()),
                       static_cast<DWORD>(text.size()), &written, nullptr)) {
      return Error::New("write: " + SystemMessage(GetLastError()));
    }
    // A call that succeeds yet takes nothing would otherwise loop forever.
    if (written == 0) return Error::New("write: the console took nothing");
    // The console may take only part; written counts UTF-16 units.
    text.remove_prefix(written);
  }
  return {};
}

}  // namespace vrn
