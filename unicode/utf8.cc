/*
 * DecodeRune takes ASCII itself and hands lead bytes to DecodeMultiByte, which checks the second
 * byte against a range that the lead sets and the rest as continuations, and marks a sequence that
 * s cuts short as incomplete.
 */
#include "unicode/utf8.h"

namespace vrn {
namespace {

bool IsContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// The allowed range of the second byte depends on the first, which is how
// overlong forms, surrogates and values above U+10FFFF are excluded.
DecodedRune DecodeMultiByte(std::string_view s, unsigned char b0) {
  std::size_t size;
  // E0 needs A0..BF, so the overlong E0 80 AF fails; ED needs 80..9F, which shuts out surrogates;
  // F0 needs 90..BF; F4 needs 80..8F, which stops at U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t r;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2, r = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3, r = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4, r = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {};
  }
  // Only the bytes s holds are checked, which tells a prefix that is valid so far from a broken
  // one: E2 82 is incomplete, while E2 82 7A is invalid.
  const std::size_t present = s.size() < size ? s.size() : size;
  for (std::size_t i = 1; i < present; ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (i == 1 ? b < lo || b > hi : !IsContinuation(b)) return {};
    r = (r << 6) | (b & 0x3F);
  }
  // Apart from the flag, the defaults stay: U+FFFD, size 1, not valid.
  if (present < size) return {.incomplete = true};
  return {r, size, true};
}

}  // namespace

DecodedRune DecodeRune(std::string_view s) {
  auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1, true};
  return DecodeMultiByte(s, b0);
}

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

void AppendHex(std::string* out, char32_t v, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  // The shift starts at the top digit, so 0x7F with 4 digits gives "007f"; higher digits of v are
  // dropped.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out->push_back(kHex[(v >> shift) & 0xF]);
}

}  // namespace vrn
