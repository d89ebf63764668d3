/*
 * Finds the first PEM block in text. FirstPemBlock tries each "-----BEGIN " that starts a line.
 * BlockAt reads the type from that line, skips any "Name: value" headers through SkipHeaders,
 * finds the END line of the same type, and decodes the lines in between with DecodeBase64. LineAt
 * reads every line and trims trailing CR, spaces and tabs, so output with CR LF line ends parses
 * the same as with LF.
 */
#include "atecc108/opensc/pem.h"

#include <cstdint>

namespace opensc {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kDashes = "-----";

// The line at pos without its line end, and the position after it.
std::string_view LineAt(std::string_view text, size_t pos, size_t* next) {
  size_t nl = text.find('\n', pos);
  *next = nl == std::string_view::npos ? text.size() : nl + 1;
  // The line excludes its LF, and the last line may have none; next then points at the end of the
  // text.
  std::string_view line = text.substr(pos, (nl == std::string_view::npos ? text.size() : nl) - pos);
  // Trimming lets "-----END X-----\r" compare equal to the END marker.
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  return line;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard base64 with padding; white space between characters is ignored.
std::optional<std::string> DecodeBase64(std::string_view body) {
  std::string chars;
  for (char c : body) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') chars += c;
  }
  // Counted after white space is removed; for example "TWE" fails, while "TW E=" is four
  // characters.
  if (chars.size() % 4 != 0) return std::nullopt;
  size_t pad = 0;
  while (pad < 2 && pad < chars.size() && chars[chars.size() - 1 - pad] == '=') ++pad;
  std::string out;
  uint32_t acc = 0;
  // Each character adds 6 bits; every fourth flushes 24 bits as 3 bytes. An empty body decodes to
  // an empty string.
  for (size_t i = 0; i < chars.size() - pad; ++i) {
    int v = Base64Value(chars[i]);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    if (i % 4 == 3) {
      out += {static_cast<char>(acc >> 16), static_cast<char>(acc >> 8), static_cast<char>(acc)};
      acc = 0;
    }
  }
  // One pad leaves 3 characters, 18 bits; the top 16 are two bytes. For example "TWE=" gives acc
  // 79236, so 79236 >> 10 = 77 ('M') and the low byte of 79236 >> 2 is 97 ('a'). Two pads leave 12
  // bits, so "TQ==" gives 1232 >> 4 = 77.
  if (pad == 1) out += {static_cast<char>(acc >> 10), static_cast<char>(acc >> 2)};
  if (pad == 2) out += static_cast<char>(acc >> 4);
  return out;
}

// Skips the header lines ("Name: value" up to an empty line) when the body
// starts with one; npos when the headers never end.
size_t SkipHeaders(std::string_view text, size_t pos) {
  size_t next = 0;
  // Headers are assumed only when the first body line contains ':'; otherwise the body starts
  // right there.
  if (LineAt(text, pos, &next).find(':') == std::string_view::npos) return pos;
  while (pos < text.size()) {
    std::string_view line = LineAt(text, pos, &next);
    pos = next;
    // The body starts after the first empty line.
    if (line.empty()) return pos;
  }
  return std::string_view::npos;
}

// The block whose BEGIN line starts at pos, if it is well formed.
std::optional<PemBlock> BlockAt(std::string_view text, size_t pos) {
  size_t next = 0;
  std::string_view begin = LineAt(text, pos, &next);
  // The line must be at least "-----BEGIN -----" long and end in dashes; the caller has already
  // found "-----BEGIN " at pos.
  if (begin.size() < kBegin.size() + kDashes.size() || !begin.ends_with(kDashes)) {
    return std::nullopt;
  }
  std::string type(begin.substr(kBegin.size(), begin.size() - kBegin.size() - kDashes.size()));
  size_t body = SkipHeaders(text, next);
  if (body == std::string_view::npos) return std::nullopt;
  // The END line must name the same type and, after trimming, equal this string exactly.
  std::string end = "-----END " + type + "-----";
  for (size_t line_start = body; line_start < text.size(); line_start = next) {
    if (LineAt(text, line_start, &next) != end) continue;
    // The first matching END line closes the block; white space between body lines is dropped by
    // the decoder.
    std::optional<std::string> bytes = DecodeBase64(text.substr(body, line_start - body));
    // Bad base64 rejects only this block, and FirstPemBlock moves on to the next BEGIN.
    if (!bytes) return std::nullopt;
    return PemBlock{type, *bytes};
  }
  return std::nullopt;
}

}  // namespace

std::optional<PemBlock> FirstPemBlock(std::string_view text) {
  for (size_t pos = text.find(kBegin); pos != std::string_view::npos;
       pos = text.find(kBegin, pos + 1)) {
    // A BEGIN in the middle of a line is not a block; the search resumes one character later.
    if (pos != 0 && text[pos - 1] != '\n') continue;
    if (auto block = BlockAt(text, pos)) return block;
  }
  return std::nullopt;
}

}  // namespace opensc
