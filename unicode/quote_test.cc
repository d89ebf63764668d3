#include "unicode/quote.h"

#include <gtest/gtest.h>

namespace vrn {
namespace {

using namespace std::string_literals;

// Every quoting rule on one table: the literal, the unknown-value form and the
// backquoted form of the same text.
TEST(Quote, EscapesByCharacterKind) {
  struct Case {
    std::string in, literal, unknown_value, backquoted;
  };
  const Case cases[] = {
      {"", R"("")", R"("")", "``"},
      {"a\0\xC3\xA9"s, R"("a\x00é")", R"("a\x00é")", R"("a\x00é")"},
      {"\"\\'", R"("\"\\'")", R"("\"\\'")", R"(`"\'`)"},
      {"\a\b\f\n\r\t\v\x01\x1F", R"("\a\b\f\n\r\t\v\x01\x1f")", R"("\a\b\f\n\r\t\v\x01\x1f")",
       R"("\a\b\f\n\r\t\v\x01\x1f")"},
      {"a\tb", R"("a\tb")", R"("a\tb")", "`a\tb`"},
      {"\x7F", R"("\x7f")", R"("\u007f")", R"("\x7f")"},
      {"\xC2\x85\xC2\xA0", R"("\u0085\u00a0")", R"("\u0085\u00a0")", "`\xC2\x85\xC2\xA0`"},
      // Soft hyphen (Cf), line separator (Zl), byte-order mark (Cf).
      {"\xC2\xAD", R"("\u00ad")", R"("\u00ad")", "`\xC2\xAD`"},
      {"\xE2\x80\xA8", R"("\u2028")", R"("\u2028")", "`\xE2\x80\xA8`"},
      {"\xEF\xBB\xBF"
       "1",
       R"("\ufeff1")", R"("\ufeff1")", R"("\ufeff1")"},
      // Unassigned code points: U+0378, U+2065, U+FFF0.
      {"\xCD\xB8", R"("\u0378")", R"("\u0378")", "`\xCD\xB8`"},
      {"\xE2\x81\xA5", R"("\u2065")", R"("\u2065")", "`\xE2\x81\xA5`"},
      {"\xEF\xBF\xB0", R"("\ufff0")", R"("\ufff0")", "`\xEF\xBF\xB0`"},
      {"\xF3\xA0\x80\x81\xF0\x9F\x98\x80", R"("\U000e0001😀")", R"("\U000e0001😀")",
       "`\xF3\xA0\x80\x81\xF0\x9F\x98\x80`"},
      {"\xFF\xED\xA0\x80", R"("\xff\xed\xa0\x80")", R"("\xff\xed\xa0\x80")",
       R"("\xff\xed\xa0\x80")"},
      {"1.5", R"("1.5")", R"("1.5")", "`1.5`"},
      {"a`b", R"("a`b")", R"("a`b")", R"("a`b")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(QuoteLiteral(c.in), c.literal);
    EXPECT_EQ(QuoteUnknownValue(c.in), c.unknown_value);
    EXPECT_EQ(BackquoteOrQuote(c.in), c.backquoted);
  }
}

TEST(QuoteByteAsChar, QuotesOneByteAsACharacter) {
  struct Case {
    unsigned char c;
    std::string quoted;
  };
  const Case cases[] = {
      {'x', "'x'"},          {'\'', R"('\'')"},     {'"', R"('"')"},     {'\\', R"('\\')"},
      {0x00, R"('\x00')"},   {'\n', R"('\n')"},     {0x7F, R"('\x7f')"}, {0x80, R"('\u0080')"},
      {0xA0, R"('\u00a0')"}, {0xAD, R"('\u00ad')"},  // soft hyphen
      {0xEF, "'\xC3\xAF'"},  // the first byte of a byte-order mark shows as U+00EF
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteByteAsChar(c.c), c.quoted) << int(c.c);
}

}  // namespace
}  // namespace vrn
