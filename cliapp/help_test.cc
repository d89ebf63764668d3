#include "cliapp/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cliapp {
namespace {

TEST(AlignTabsTest, SecondColumnAtNextMultipleOfEightPastLongestFirst) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      // Longest first column 7: the second column starts at 8.
      {"1234567\tx\nab\ty\n", "1234567\tx\nab\ty\n"},
      // Longest 8: column 16; shorter lines need two TABs.
      {"12345678\tx\nab\ty\n", "12345678\tx\nab\t\ty\n"},
      // Longest 23 (column 24) and 24 (column 32).
      {std::string(23, 'a') + "\tx\n" + "b\ty\n", std::string(23, 'a') + "\tx\n" + "b\t\t\ty\n"},
      {std::string(24, 'a') + "\tx\n" + std::string(8, 'b') + "\ty\n",
       std::string(24, 'a') + "\tx\n" + std::string(8, 'b') + "\t\t\ty\n"},
      // A line without a TAB ends the block; each block is aligned alone.
      {"12345678\tx\n\nab\ty\n", "12345678\tx\n\nab\ty\n"},
      // Characters are counted, not bytes: five two-byte letters are five wide.
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\tx\n12345678\ty\n",
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\t\tx\n12345678\ty\n"},
      // Only the first TAB separates the columns.
      {"ab\tc\td\n", "ab\tc\td\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlignTabs(c.in), c.out);
  }
}

}  // namespace
}  // namespace cliapp
