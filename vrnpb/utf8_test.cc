/*
 * Table-driven checks of the UTF-8 helpers: each table pairs an input with its expected decode,
 * printability or quoted form, and each expectation reports the input it failed on.
 */
#include "vrnpb/utf8.h"

#include <gtest/gtest.h>

namespace vrnpb {
namespace {

using namespace std::string_literals;

TEST(DecodeRune, AcceptsWellFormedAndRejectsOneByteAtATime) {
  struct Case {
    std::string bytes;
    char32_t rune;
    std::size_t size;
    bool valid;
  };
  // Every rejected input expects size 1, so a caller resumes at the next byte whatever the length
  // of the broken sequence.
  const Case cases[] = {
      {"A", 'A', 1, true},
      {"\x7F", 0x7F, 1, true},
      {"\xC3\xA9", 0xE9, 2, true},
      {"\xE2\x80\xA8", 0x2028, 3, true},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      {"\x80", kReplacementRune, 1, false},              // stray continuation byte
      {"\xC0\x80", kReplacementRune, 1, false},          // overlong NUL
      {"\xE0\x80\xAF", kReplacementRune, 1, false},      // overlong '/'
      {"\xED\xA0\x80", kReplacementRune, 1, false},      // encoded surrogate U+D800
      {"\xF4\x90\x80\x80", kReplacementRune, 1, false},  // above U+10FFFF
      {"\xE2\x82", kReplacementRune, 1, false},          // truncated
      {"\xE2\x82z", kReplacementRune, 1, false},         // broken by an ASCII byte
      {"\xFF", kReplacementRune, 1, false},
  };
  for (const Case& c : cases) {
    DecodedRune d = DecodeRune(c.bytes);
    EXPECT_EQ(uint32_t{d.rune}, uint32_t{c.rune}) << c.bytes;
    EXPECT_EQ(d.size, c.size) << c.bytes;
    EXPECT_EQ(d.valid, c.valid) << c.bytes;
  }
}

TEST(IsPrintable, FollowsTheUnicodeCategories) {
  // 0x31350 lies below 0x323B0, and 0xE0100 lies between the E00FF and E01F0 boundaries, so both
  // fall in gaps of the unprintable table.
  const char32_t printable[] = {' ', 'a', '~', 0xA1, 0xE9, 0x300 /* Mn */, 0x20AC, 0xFFFD,
                                0x1F600, 0xE0100 /* Mn */, 0x30000, 0x31350 /* Unicode 15 */};
  // 0xE0001 and 0x10FFFD lie inside the large unassigned ranges, and 0xE000 and 0xFFFF among
  // private use and the noncharacters.
  const char32_t not_printable[] = {0x00, 0x1F, 0x7F, 0x85, 0xA0, 0xAD, 0x2028, 0x2029,
                                    0x200B, 0x3000, 0xFEFF, 0xE000, 0xFFFF, 0xE0001,
                                    0x10FFFD};
  for (char32_t r : printable) EXPECT_TRUE(IsPrintable(r)) << std::hex << uint32_t{r};
  for (char32_t r : not_printable) EXPECT_FALSE(IsPrintable(r)) << std::hex << uint32_t{r};
}

TEST(AppendQuoted, EscapesByCharacterKind) {
  struct Case {
    std::string in, text_form, go_form;
  };
  // The two expected forms differ only for DEL, the one character del_as_hex changes; the encoded
  // surrogate comes out byte by byte because each of its bytes fails to decode.
  const Case cases[] = {
      {"a\0\xC3\xA9"s, R"("a\x00é")", R"("a\x00é")"},
      {"\"\\'", R"("\"\\'")", R"("\"\\'")"},
      {"\a\b\f\n\r\t\v\x01\x1F", R"("\a\b\f\n\r\t\v\x01\x1f")", R"("\a\b\f\n\r\t\v\x01\x1f")"},
      {"\x7F", R"("\u007f")", R"("\x7f")"},
      {"\xC2\xA0\xE2\x80\xA8", R"("\u00a0\u2028")", R"("\u00a0\u2028")"},
      {"\xF3\xA0\x80\x81\xF0\x9F\x98\x80", R"("\U000e0001😀")", R"("\U000e0001😀")"},
      {"\xFF\xED\xA0\x80", R"("\xff\xed\xa0\x80")", R"("\xff\xed\xa0\x80")"},
      {"", R"("")", R"("")"},
  };
  for (const Case& c : cases) {
    std::string text_form;
    AppendQuoted(&text_form, c.in, /*del_as_hex=*/false);
    EXPECT_EQ(text_form, c.text_form);
    EXPECT_EQ(GoQuote(c.in), c.go_form);
  }
}

TEST(GoBackquote, BackquotesWhenTheTextAllowsIt) {
  EXPECT_EQ(GoBackquote("1.5"), "`1.5`");
  // Tab is the one control character that still allows backquotes.
  EXPECT_EQ(GoBackquote("{\"a\":\t1}"), "`{\"a\":\t1}`");
  EXPECT_EQ(GoBackquote("a`b"), R"("a`b")");
  EXPECT_EQ(GoBackquote("a\nb"), R"("a\nb")");
  EXPECT_EQ(GoBackquote("\xEF\xBB\xBF" "1"), R"("\ufeff1")");
  // Invalid UTF-8 falls back to the double-quoted form.
  EXPECT_EQ(GoBackquote("\xFF"), R"("\xff")");
}

TEST(GoQuoteChar, QuotesOneByteAsACharacter) {
  struct Case {
    unsigned char c;
    std::string quoted;
  };
  const Case cases[] = {
      {'x', "'x'"},         {'\'', R"('\'')"},  {'"', R"('"')"},
      {'\\', R"('\\')"},    {0x00, R"('\x00')"}, {'\n', R"('\n')"},
      {0x7F, R"('\x7f')"},  {0x80, R"('\u0080')"}, {0xA0, R"('\u00a0')"},
      {0xEF, "'\xC3\xAF'"},  // the first byte of a byte-order mark shows as U+00EF
  };
  for (const Case& c : cases) EXPECT_EQ(GoQuoteChar(c.c), c.quoted) << int(c.c);
}

}  // namespace
}  // namespace vrnpb
