// Text to a Windows console. A console shows bytes written to it in its code
// page, so UTF-8 would come out as other characters; it takes UTF-16 as the
// characters they are.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/stream.h"
#include "unicode/utf16.h"

namespace vrn {

// Whether handle is a console's: a pipe or a file has no console mode.
bool IsConsole(HANDLE handle);

// Writes UTF-8 to a console as the characters it encodes (see Utf8ToUtf16):
// a character cut between two writes shows whole once the second comes.
// Line ends are written as given.
class ConsoleWriter : public Writer {
 public:
  // console: a console output handle, which stays the caller's.
  explicit ConsoleWriter(HANDLE console) : console_(console) {}
  // The bytes of a character still held back show as U+FFFD.
  ~ConsoleWriter() override;
  ConsoleWriter(const ConsoleWriter&) = delete;
  ConsoleWriter& operator=(const ConsoleWriter&) = delete;

  Error Write(std::string_view utf8) override;

 private:
  Error WriteUtf16(std::u16string_view text);

  HANDLE console_;
  Utf8ToUtf16 text_;
};

}  // namespace vrn
