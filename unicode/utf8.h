// UTF-8 as the Unicode standard defines it: no overlong forms, no encoded
// surrogates, nothing above U+10FFFF. A byte that begins no well-formed
// sequence is one invalid unit, so that decoding goes on with the next byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vrn {

constexpr char32_t kReplacementChar = 0xFFFD;

struct DecodedRune {
  char32_t rune = kReplacementChar;
  std::size_t size = 1;  // bytes used; 1 for a byte that begins no valid sequence
  bool valid = false;
  // s ended inside a sequence that is well-formed as far as it goes: more
  // bytes may complete it. Such a start still counts as one invalid unit.
  bool incomplete = false;
};

// Decodes the UTF-8 sequence at the start of s, which must not be empty.
DecodedRune DecodeRune(std::string_view s);

// Appends r encoded in UTF-8; r must be a Unicode scalar value.
void AppendRune(std::string* out, char32_t r);

// Appends the lowest `digits` hexadecimal digits of v, in lower case.
void AppendHex(std::string* out, char32_t v, int digits);

}  // namespace vrn
