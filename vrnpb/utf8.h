// UTF-8 decoding and the quoting built on it, shared by the JSON and text
// renderings and by the JSON reader's messages. Decoding follows the Unicode
// standard strictly (no overlong forms, no surrogates, nothing above
// U+10FFFF), one byte at a time on failure, as the renderings require.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vrnpb {

constexpr char32_t kReplacementRune = 0xFFFD;

struct DecodedRune {
  char32_t rune = kReplacementRune;
  std::size_t size = 1;  // bytes used; 1 for a byte that begins no valid sequence
  bool valid = false;
};

// Decodes the UTF-8 sequence at the start of s, which must not be empty.
DecodedRune DecodeRune(std::string_view s);

// Appends r encoded in UTF-8; r must be a Unicode scalar value.
void AppendRune(std::string* out, char32_t r);

// Appends the lowest `digits` hexadecimal digits of v, in lower case.
void AppendHex(std::string* out, char32_t v, int digits);

// True for the characters of the Unicode categories L, M, N, P and S, and the
// blank U+0020. Unassigned code points count as printable except the
// noncharacters and the large unassigned areas beyond U+323AF.
bool IsPrintable(char32_t r);

// Appends s between double quotes, read as UTF-8: a byte that begins no valid
// sequence as \x and two hex digits, '"' and '\' behind a backslash, printable
// characters unchanged, \a \b \f \n \r \t \v, other characters below U+0020
// as \x.., and any other character as \u.... or \U......... DEL is written as
// \x7f when del_as_hex is set (Go's %q) and as \u007f otherwise.
void AppendQuoted(std::string* out, std::string_view s, bool del_as_hex);

// Go's %q of a text.
std::string GoQuote(std::string_view s);

// Go's %#q of a text: between backquotes when it can be, else as %q.
std::string GoBackquote(std::string_view s);

// One byte between single quotes as Go's JSON syntax errors show it: the byte
// taken as the character U+0000..U+00FF, '\'' and '"' for the two quotes.
std::string GoQuoteChar(unsigned char c);

}  // namespace vrnpb
