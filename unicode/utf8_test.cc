#include "unicode/utf8.h"

#include <gtest/gtest.h>

namespace vrn {
namespace {

TEST(DecodeRune, AcceptsWellFormedAndRejectsOneByteAtATime) {
  struct Case {
    std::string bytes;
    char32_t rune;
    std::size_t size;
    bool valid;
  };
  const Case cases[] = {
      {"A", 'A', 1, true},
      {"\x7F", 0x7F, 1, true},
      {"\xC3\xA9", 0xE9, 2, true},
      {"\xE2\x80\xA8", 0x2028, 3, true},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      {"\x80", kReplacementChar, 1, false},              // stray continuation byte
      {"\xC0\x80", kReplacementChar, 1, false},          // overlong NUL
      {"\xE0\x80\xAF", kReplacementChar, 1, false},      // overlong '/'
      {"\xED\xA0\x80", kReplacementChar, 1, false},      // encoded surrogate U+D800
      {"\xF4\x90\x80\x80", kReplacementChar, 1, false},  // above U+10FFFF
      {"\xE2\x82", kReplacementChar, 1, false},          // truncated
      {"\xE2\x82z", kReplacementChar, 1, false},         // broken by an ASCII byte
      {"\xFF", kReplacementChar, 1, false},
  };
  for (const Case& c : cases) {
    DecodedRune d = DecodeRune(c.bytes);
    EXPECT_EQ(uint32_t{d.rune}, uint32_t{c.rune}) << c.bytes;
    EXPECT_EQ(d.size, c.size) << c.bytes;
    EXPECT_EQ(d.valid, c.valid) << c.bytes;
  }
}

TEST(DecodeRune, TellsASequenceCutShortFromABrokenOne) {
  struct Case {
    std::string bytes;
    bool incomplete;
  };
  const Case cases[] = {
      {"\xC3", true},          // two-byte sequence, first byte
      {"\xE2\x82", true},      // three-byte sequence, two bytes
      {"\xF0\x9F\x98", true},  // four-byte sequence, three bytes
      {"\xF4\x8F", true},      // the highest range, so far in it
      {"\xC3\xA9", false},     // whole
      {"\xC0", false},         // would be overlong whatever follows
      {"\xE0\x80", false},     // overlong already
      {"\xED\xA0", false},     // a surrogate already
      {"\xF4\x90", false},     // above U+10FFFF already
      {"\xE2\x82z", false},    // broken by an ASCII byte
      {"\x80", false},         // stray continuation byte
  };
  for (const Case& c : cases) {
    DecodedRune d = DecodeRune(c.bytes);
    EXPECT_EQ(d.incomplete, c.incomplete) << c.bytes;
    // Until more bytes come, the start is one invalid unit like any other.
    if (d.incomplete) {
      EXPECT_TRUE(!d.valid && d.size == 1 && d.rune == kReplacementChar) << c.bytes;
    }
  }
}

TEST(AppendRune, EncodesWhatDecodeRuneReads) {
  for (char32_t r : {0x00u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string bytes;
    AppendRune(&bytes, r);
    DecodedRune d = DecodeRune(bytes);
    EXPECT_TRUE(d.valid) << std::hex << uint32_t{r};
    EXPECT_EQ(uint32_t{d.rune}, uint32_t{r});
    EXPECT_EQ(d.size, bytes.size());
  }
}

}  // namespace
}  // namespace vrn
