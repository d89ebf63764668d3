/*
 * Tests Utf8ToUtf16 by cutting well-formed text at every pair of positions, and by chunk sequences
 * with broken UTF-8, checking what each Convert and Finish call gives.
 */
#include "unicode/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrn {
namespace {

TEST(Utf8ToUtf16, ASequenceCutAnywhereComesOutWhole) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\n";  // "aé€😀z\n"
  const std::u16string want = u"a\u00E9\u20AC\U0001F600z\n";
  // Both cuts run over every position, including empty pieces at either end, so each multi-byte
  // character is split at each of its inner bytes.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    for (std::size_t j = i; j <= text.size(); ++j) {
      Utf8ToUtf16 converter;
      std::u16string got = converter.Convert(text.substr(0, i));
      got += converter.Convert(text.substr(i, j - i));
      got += converter.Convert(text.substr(j));
      EXPECT_EQ(got, want) << "cut at " << i << " and " << j;
      // Whole text leaves nothing held, so Finish adds nothing.
      EXPECT_EQ(converter.Finish(), u"");
    }
  }
}

TEST(Utf8ToUtf16, BytesThatAreNotUtf8ShowAsReplacementCharacters) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::u16string> converted;  // one for each chunk
    std::u16string finished;
  };
  // A held tail that the next bytes break is rejected a byte at a time: E2 82 then z gives two
  // U+FFFD, since z ends E2 as invalid and 82 alone is a stray continuation.
  const Case cases[] = {
      {"invalid byte", {"a\xFF-\n"}, {u"a\uFFFD-\n"}, u""},
      {"overlong form, byte by byte", {"\xC0\x80"}, {u"\uFFFD\uFFFD"}, u""},
      {"sequence broken inside a chunk", {"\xE2\x82z"}, {u"\uFFFD\uFFFDz"}, u""},
      {"held tail broken by the next chunk", {"x\xE2\x82", "z"}, {u"x", u"\uFFFD\uFFFDz"}, u""},
      {"held tail broken by a new start", {"\xE2", "\xE2\x82\xAC"}, {u"", u"\uFFFD\u20AC"}, u""},
      {"held tail that could never complete", {"\xE0", "\x80"}, {u"", u"\uFFFD\uFFFD"}, u""},
      {"stray byte after a whole one", {"\xE2\x82\xAC", "\x80"}, {u"\u20AC", u"\uFFFD"}, u""},
      {"held across an empty chunk", {"\xC3", "", "\xA9"}, {u"", u"", u"\u00E9"}, u""},
      {"tail left at the end", {"ok\xF0\x9F\x98"}, {u"ok"}, u"\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh converter for each case, because held_ carries bytes from one call to the next.
    Utf8ToUtf16 converter;
    std::vector<std::u16string> converted;
    for (const std::string& chunk : c.chunks) converted.push_back(converter.Convert(chunk));
    EXPECT_EQ(converted, c.converted);
    EXPECT_EQ(converter.Finish(), c.finished);
    EXPECT_EQ(converter.Finish(), u"");  // nothing is held any more
  }
}

}  // namespace
}  // namespace vrn
