/*
 * Decodes UTF-8 one sequence at a time and builds the quoted forms on it. DecodeRune checks the
 * lead byte and the allowed byte ranges, and IsPrintable looks a code point up in a sorted table
 * of unprintable ranges. AppendQuoted walks a text, copying printable sequences as they arrived
 * and escaping the rest through AppendEscapedRune and AppendHex. GoQuote, GoBackquote and
 * GoQuoteChar wrap AppendQuoted, the last after re-encoding one byte as a character with
 * AppendRune. A failed decode consumes exactly one byte, so each byte of a broken sequence is
 * escaped on its own.
 */
#include "vrnpb/utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace vrnpb {
namespace {

// Continuation bytes have the bit pattern 10xxxxxx.
bool IsContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// The allowed range of the second byte depends on the first, which is how
// overlong forms, surrogates and values above U+10FFFF are excluded.
DecodedRune DecodeMultiByte(std::string_view s, unsigned char b0) {
  std::size_t size;
  // Default range for every byte after the first; only E0, ED, F0 and F4 narrow it for the second
  // byte.
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t r;
  // C0 and C1 could start only overlong two-byte forms, and F5 and above would exceed U+10FFFF, so
  // all of them reach the failure branch.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2, r = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3, r = b0 & 0x0F;
    // E0 with a second byte below A0 would encode a value under U+0800 in three bytes, and ED with
    // one above 9F would reach the surrogates.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4, r = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // A default DecodedRune is the failure: replacement rune, size 1, not valid.
    return {};
  }
  // A truncated sequence fails here, before s[1] or any later index is read.
  if (s.size() < size) return {};
  auto b1 = static_cast<unsigned char>(s[1]);
  if (b1 < lo || b1 > hi) return {};
  // Example: C3 A9 starts with r = 3, then (3 << 6) | 0x29 = 0xE9.
  r = (r << 6) | (b1 & 0x3F);
  for (std::size_t i = 2; i < size; ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (!IsContinuation(b)) return {};
    r = (r << 6) | (b & 0x3F);
  }
  return {r, size, true};
}

// Code points that are not printable, as closed ranges in ascending order:
// controls (Cc), format characters (Cf), separators other than U+0020 (Z),
// surrogates and private use (Cs, Co), the noncharacters, and the unassigned
// areas U+323B0..U+E0000, U+E0080..U+E00FF and U+E01F0..U+EFFFF (Unicode 15).
// Smaller unassigned gaps are taken as printable: they do not occur in text
// that anyone writes today, and listing them would need hundreds of ranges.
struct RuneRange {
  char32_t first, last;
};
// Sorted and disjoint, as the binary search in IsPrintable requires.
constexpr RuneRange kNotPrintable[] = {
    {0x0000, 0x001F},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},    {0x0600, 0x0605},
    {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},    {0x0890, 0x0891},
    {0x08E2, 0x08E2},   {0x1680, 0x1680},   {0x180E, 0x180E},    {0x2000, 0x200F},
    {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},    {0x3000, 0x3000},
    {0xD800, 0xF8FF},   {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},    {0xFFF9, 0xFFFB},
    {0xFFFE, 0xFFFF},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},  {0x13430, 0x1343F},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0x1FFFE, 0x1FFFF},  {0x2FFFE, 0x2FFFF},
    {0x323B0, 0xE0001}, {0xE0020, 0xE00FF}, {0xE01F0, 0x10FFFF},
};

void AppendEscapedRune(std::string* out, char32_t r, bool del_as_hex) {
  switch (r) {
    case '\a':
      out->append("\\a");
      return;
    case '\b':
      out->append("\\b");
      return;
    case '\f':
      out->append("\\f");
      return;
    case '\n':
      out->append("\\n");
      return;
    case '\r':
      out->append("\\r");
      return;
    case '\t':
      out->append("\\t");
      return;
    case '\v':
      out->append("\\v");
      return;
  }
  if (r < 0x20 || (r == 0x7F && del_as_hex)) {
    out->append("\\x");
    AppendHex(out, r, 2);
  } else if (r < 0x10000) {
    out->append("\\u");
    AppendHex(out, r, 4);
  } else {
    out->append("\\U");
    AppendHex(out, r, 8);
  }
}

// Go's strconv.CanBackquote: no backquote, no invalid UTF-8, no control
// character but tab, and no byte-order mark.
bool CanBackquote(std::string_view s) {
  while (!s.empty()) {
    DecodedRune d = DecodeRune(s);
    s.remove_prefix(d.size);
    // An invalid byte refuses backquoting just as a forbidden character does.
    if (!d.valid || d.rune == 0xFEFF || d.rune == '`' || d.rune == 0x7F) return false;
    if (d.rune < 0x20 && d.rune != '\t') return false;
  }
  return true;
}

}  // namespace

DecodedRune DecodeRune(std::string_view s) {
  // s[0] is read unchecked, hence the non-empty precondition; an ASCII byte is its own code point.
  auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1, true};
  return DecodeMultiByte(s, b0);
}

void AppendHex(std::string* out, char32_t v, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Most significant digit first: with digits = 2 the shift starts at 4, so v = 0x1F gives 1 then
  // f; bits above the requested digits are dropped.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out->push_back(kHex[(v >> shift) & 0xF]);
}

// Example: U+00E9 is below 0x800, so it becomes 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
void AppendRune(std::string* out, char32_t r) {
  if (r < 0x80) {
    out->push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (r >> 6)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (r >> 12)));
    out->push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (r >> 18)));
    out->push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

bool IsPrintable(char32_t r) {
  if (r == 0x20) return true;
  // upper_bound finds the first range starting above r; r is unprintable only if the range before
  // it reaches r. Example: U+20AC lands after {0x2066, 0x206F}, and 0x20AC > 0x206F, so it is
  // printable.
  auto it = std::upper_bound(std::begin(kNotPrintable), std::end(kNotPrintable), r,
                             [](char32_t v, const RuneRange& range) { return v < range.first; });
  return it == std::begin(kNotPrintable) || r > std::prev(it)->last;
}

void AppendQuoted(std::string* out, std::string_view s, bool del_as_hex) {
  out->push_back('"');
  while (!s.empty()) {
    DecodedRune d = DecodeRune(s);
    // Only the first byte is escaped; d.size is 1 here, so the next byte is tried as a new start.
    if (!d.valid) {
      out->append("\\x");
      AppendHex(out, static_cast<unsigned char>(s[0]), 2);
    } else if (d.rune == '"' || d.rune == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(d.rune));
    } else if (IsPrintable(d.rune)) {
      // The bytes are copied as they arrived.
      out->append(s.substr(0, d.size));
    } else {
      AppendEscapedRune(out, d.rune, del_as_hex);
    }
    s.remove_prefix(d.size);
  }
  out->push_back('"');
}

std::string GoQuote(std::string_view s) {
  std::string out;
  AppendQuoted(&out, s, /*del_as_hex=*/true);
  return out;
}

std::string GoBackquote(std::string_view s) {
  if (!CanBackquote(s)) return GoQuote(s);
  std::string out = "`";
  out.append(s);
  out.push_back('`');
  return out;
}

// GoQuote writes the double quote as \" and leaves the single quote bare, and a single-quoted
// character needs the opposite, so both are special-cased.
std::string GoQuoteChar(unsigned char c) {
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  std::string as_text;
  // A byte of 0x80 or more becomes a two-byte sequence, so it is quoted as the character
  // U+0080..U+00FF, not as an invalid byte.
  AppendRune(&as_text, c);
  std::string quoted = GoQuote(as_text);
  return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

}  // namespace vrnpb
