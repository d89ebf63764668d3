#include "platform/process_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

namespace vrn {
namespace {

void AppendHexEscape(std::string& out, char prefix, uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\%c%0*x", prefix, digits, static_cast<unsigned>(value));
  out += buf;
}

// Length of the valid UTF-8 sequence at s[i] and its code point, or 0 when
// the bytes there are not valid UTF-8.
int DecodeUtf8(std::string_view s, size_t i, uint32_t* rune) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  uint32_t r = len == 1 ? b0 : b0 & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    r = (r << 6) | (byte(i + k) & 0x3F);
  }
  static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (r < kMin[len] || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return 0;
  *rune = r;
  return len;
}

void AppendControl(std::string& out, unsigned char c) {
  switch (c) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
    default:
      AppendHexEscape(out, 'x', c, 2);
  }
}

}  // namespace

std::string GoQuote(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    uint32_t rune = 0;
    int len = DecodeUtf8(s, i, &rune);
    if (len == 0) {
      AppendHexEscape(out, 'x', static_cast<unsigned char>(s[i]), 2);
      i += 1;
      continue;
    }
    if (rune == '"' || rune == '\\') {
      out += '\\';
      out += static_cast<char>(rune);
    } else if (rune < 0x20 || rune == 0x7F) {
      AppendControl(out, static_cast<unsigned char>(rune));
    } else if (rune >= 0x80 && rune <= 0x9F) {
      AppendHexEscape(out, 'u', rune, 4);
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  return out + "\"";
}

std::string ExitStatusText(long long code) { return "exit status " + std::to_string(code); }

std::string NotAtPathText(std::string_view path) {
  return "exec: " + GoQuote(path) + ": file does not exist";
}

std::string QuoteWindowsArg(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(arg);
  }
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

std::string WindowsCommandLine(std::string_view program, const std::vector<std::string>& args) {
  // The runtime reads the program name up to the closing quote with no
  // backslash escapes, and a Windows path holds no quote.
  std::string line = "\"" + std::string(program) + "\"";
  for (const std::string& arg : args) line += " " + QuoteWindowsArg(arg);
  return line;
}

bool PassedToChild(std::string_view entry, bool names_ignore_case) {
  constexpr std::string_view kOwnPrefix = "VRNCLI_";
  if (entry.size() < kOwnPrefix.size()) return true;
  auto same = [names_ignore_case](char own, char c) {
    if (!names_ignore_case) return own == c;
    return own == std::toupper(static_cast<unsigned char>(c));
  };
  return !std::equal(kOwnPrefix.begin(), kOwnPrefix.end(), entry.begin(), same);
}

}  // namespace vrn
