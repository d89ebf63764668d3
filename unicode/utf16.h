// UTF-16, for the Windows console, which takes text as UTF-16 characters
// while the program writes UTF-8 in pieces that may cut a character in two.
#pragma once

#include <string>
#include <string_view>

namespace vrn {

// Appends r, a Unicode scalar value, in UTF-16: a surrogate pair above U+FFFF.
void AppendUtf16(std::u16string* out, char32_t r);

// Converts UTF-8 that arrives in chunks. A sequence cut off at the end of a
// chunk is held back and completed by the next one; every byte that begins
// no well-formed sequence (see DecodeRune) becomes U+FFFD.
class Utf8ToUtf16 {
 public:
  // The UTF-16 of what was held back followed by chunk, less an incomplete
  // sequence at its end.
  std::u16string Convert(std::string_view chunk);
  // The UTF-16 of what is still held back: no more bytes come to complete it.
  std::u16string Finish();

 private:
  std::u16string Take(bool final);
  std::string held_;
};

}  // namespace vrn
