/*
 * Checks IsPrintable and IsWhiteSpace against chosen code points on both sides of each class,
 * printing any failing point in hex.
 */
#include "unicode/classes.h"

#include <gtest/gtest.h>

namespace vrn {
namespace {

// The printable side spans ASCII, Latin-1, combining marks, the supplementary planes, and a point
// inside a range stored as First..Last along with its last point. The other side spans controls,
// separators, format characters, private use, surrogates, noncharacters and unassigned points
// inside assigned blocks.
TEST(IsPrintable, FollowsTheGeneralCategories) {
  const char32_t printable[] = {' ',
                                'a',
                                '~',
                                0xA1,
                                0xE9,
                                0x300 /* Mn */,
                                0x20AC,
                                0xFFFD,
                                0x1F600,
                                0xE0100 /* Mn */,
                                0x30000,
                                0x31350,
                                0x4E00 /* in a First..Last block */,
                                0x9FFF /* its last */,
                                0xAC00 /* Hangul */};
  const char32_t not_printable[] = {0x00, 0x1F, 0x7F, 0x85, 0xA0 /* Zs */, 0xAD /* Cf */,
                                    0x2028 /* Zl */, 0x2029, 0x200B, 0x3000, 0xFEFF,
                                    0xE000 /* Co */, 0xD800 /* Cs */, 0xFFFF, 0xE0001, 0x10FFFD,
                                    // Unassigned (Cn), inside otherwise assigned blocks.
                                    0x0378, 0x2065, 0xFFF0, 0x0530, 0x1FFFE};
  for (char32_t r : printable) EXPECT_TRUE(IsPrintable(r)) << std::hex << uint32_t{r};
  for (char32_t r : not_printable) EXPECT_FALSE(IsPrintable(r)) << std::hex << uint32_t{r};
}

TEST(IsWhiteSpace, HoldsExactlyTheWhiteSpaceProperty) {
  const char32_t white[] = {'\t',   '\n',   '\v',   '\f',   '\r',   ' ',    0x85,   0xA0,
                            0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  // Near misses: controls next to the whitespace ones, blank-looking characters the property
  // leaves out, and the top code point.
  const char32_t not_white[] = {0x00,   0x08,   0x0E,   0x1C,   0x1F,   'a',     0x7F,
                                0x180E, 0x200B, 0x2060, 0xFEFF, 0xFFFD, 0x10FFFF};
  for (char32_t r : white) EXPECT_TRUE(IsWhiteSpace(r)) << std::hex << uint32_t{r};
  for (char32_t r : not_white) EXPECT_FALSE(IsWhiteSpace(r)) << std::hex << uint32_t{r};
}

}  // namespace
}  // namespace vrn
