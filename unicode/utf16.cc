/*
 * Convert adds each chunk to held_, and Take decodes held_ from its start, keeping a cut-off
 * sequence there until the next chunk, or Finish, settles it.
 */
#include "unicode/utf16.h"

#include "unicode/utf8.h"

namespace vrn {

void AppendUtf16(std::u16string* out, char32_t r) {
  if (r < 0x10000) {
    out->push_back(static_cast<char16_t>(r));
    return;
  }
  // 0x1F600 becomes 0xF600, which gives the pair 0xD83D then 0xDE00.
  r -= 0x10000;
  out->push_back(static_cast<char16_t>(0xD800 + (r >> 10)));
  out->push_back(static_cast<char16_t>(0xDC00 + (r & 0x3FF)));
}

std::u16string Utf8ToUtf16::Convert(std::string_view chunk) {
  held_.append(chunk);
  return Take(false);
}

std::u16string Utf8ToUtf16::Finish() { return Take(true); }

std::u16string Utf8ToUtf16::Take(bool final) {
  std::u16string out;
  std::string_view rest = held_;
  while (!rest.empty()) {
    DecodedRune d = DecodeRune(rest);
    // With final set, an incomplete start becomes U+FFFD and only its first byte is consumed.
    if (d.incomplete && !final) break;
    AppendUtf16(&out, d.rune);
    rest.remove_prefix(d.size);
  }
  held_.erase(0, held_.size() - rest.size());
  return out;
}

}  // namespace vrn
