/*
 * Implements the quoting rules with one shared loop, Quoted, which decodes UTF-8 one rune at a
 * time. An invalid byte becomes \x, the quote or a backslash is escaped, a printable rune keeps
 * its original bytes, and anything else goes through AppendEscapedRune. The public functions
 * choose the quote character and DEL's form. BackquoteOrQuote first checks with CanBackquote
 * whether the raw text can stand between backquotes.
 */
#include "unicode/quote.h"

#include "unicode/classes.h"
#include "unicode/utf8.h"

namespace vrn {
namespace {

enum class DelForm { kHex, kUnicode };

void AppendEscapedRune(std::string* out, char32_t r, DelForm del) {
  static constexpr struct {
    char32_t rune;
    const char* escape;
  } kShortEscapes[] = {{'\a', "\\a"}, {'\b', "\\b"}, {'\f', "\\f"}, {'\n', "\\n"},
                       {'\r', "\\r"}, {'\t', "\\t"}, {'\v', "\\v"}};
  for (const auto& e : kShortEscapes) {
    if (r == e.rune) {
      out->append(e.escape);
      return;
    }
  }
  if (r < 0x20 || (r == 0x7F && del == DelForm::kHex)) {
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

// s between two `quote` characters; the quote and '\' go behind a backslash.
std::string Quoted(std::string_view s, char quote, DelForm del) {
  std::string out(1, quote);
  while (!s.empty()) {
    DecodedRune d = DecodeRune(s);
    // Only the first byte is written here; the loop then advances by d.size.
    if (!d.valid) {
      out.append("\\x");
      AppendHex(&out, static_cast<unsigned char>(s[0]), 2);
    } else if (d.rune == static_cast<char32_t>(quote) || d.rune == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(d.rune));
    } else if (IsPrintable(d.rune)) {
      out.append(s.substr(0, d.size));
    } else {
      AppendEscapedRune(&out, d.rune, del);
    }
    s.remove_prefix(d.size);
  }
  out.push_back(quote);
  return out;
}

// A newline or any other control except TAB refuses backquotes, as do invalid UTF-8, the
// byte-order mark, DEL and a backquote.
bool CanBackquote(std::string_view s) {
  while (!s.empty()) {
    DecodedRune d = DecodeRune(s);
    s.remove_prefix(d.size);
    if (!d.valid || d.rune == 0xFEFF || d.rune == '`' || d.rune == 0x7F) return false;
    if (d.rune < 0x20 && d.rune != '\t') return false;
  }
  return true;
}

}  // namespace

std::string QuoteLiteral(std::string_view s) { return Quoted(s, '"', DelForm::kHex); }

std::string QuoteUnknownValue(std::string_view s) { return Quoted(s, '"', DelForm::kUnicode); }

std::string BackquoteOrQuote(std::string_view s) {
  if (!CanBackquote(s)) return QuoteLiteral(s);
  return "`" + std::string(s) + "`";
}

std::string QuoteByteAsChar(unsigned char c) {
  std::string as_text;
  AppendRune(&as_text, c);
  return Quoted(as_text, '\'', DelForm::kHex);
}

}  // namespace vrn
