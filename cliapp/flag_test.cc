/*
 * Checks how flags are written in help lists, which value words a boolean flag accepts, that a
 * parse stops at the first positional argument, how a flag given under two names is reported, and
 * how command arguments are reordered so flags can follow positionals.
 */
#include "cliapp/flag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cliapp {
namespace {

TEST(FlagFormTest, DashesByNameLengthAndValueForStrings) {
  // Multi-letter names get two dashes and one-letter names one. A string flag repeats " value"
  // after each of its names.
  EXPECT_EQ(FlagForm(BoolFlag({"json", "j"}, "")), "--json, -j");
  EXPECT_EQ(FlagForm(StringFlag({"f"}, "")), "-f value");
  EXPECT_EQ(FlagForm(StringFlag({"cert", "c"}, "")), "--cert value, -c value");
}

TEST(FlagSetTest, BooleanValueWords) {
  struct Case {
    std::string arg;
    bool ok;
    bool value;
  };
  // Only these spellings of true and false are accepted. An empty value, mixed case such as "tRUE"
  // and a leading blank are usage errors.
  const std::vector<Case> cases = {
      {"-j", true, true},        {"-j=1", true, true},      {"-j=t", true, true},
      {"-j=T", true, true},      {"-j=TRUE", true, true},   {"-j=true", true, true},
      {"-j=True", true, true},   {"-j=0", true, false},     {"-j=f", true, false},
      {"-j=F", true, false},     {"-j=FALSE", true, false}, {"-j=false", true, false},
      {"-j=False", true, false}, {"-j=", false, false},     {"-j=yes", false, false},
      {"-j=tRUE", false, false}, {"-j=2", false, false},    {"-j= true", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    FlagSet set({BoolFlag({"json", "j"}, "")});
    EXPECT_EQ(set.Parse({c.arg, "rest"}), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(set.Bool("json"), c.value);
    EXPECT_EQ(set.positional(), std::vector<std::string>{"rest"});
  }
}

TEST(FlagSetTest, ValueReadableUnderEveryNameAndUnknownNamesAreEmpty) {
  FlagSet set({StringFlag({"cert", "c"}, ""), BoolFlag({"json", "j"}, "")});
  // "--j" is accepted for a one-letter name. "a" ends the parse, so the later "-j" stays
  // positional and the flag counts as given under one name only.
  ASSERT_TRUE(set.Parse({"-c", "x.pem", "--j", "a", "-j"}));
  EXPECT_EQ(set.String("cert"), "x.pem");
  EXPECT_EQ(set.String("c"), "x.pem");
  EXPECT_TRUE(set.Bool("json"));
  EXPECT_TRUE(set.Bool("j"));
  EXPECT_FALSE(set.Bool("nosuch"));
  EXPECT_EQ(set.String("nosuch"), "");
  EXPECT_EQ(set.TwoFormsReport(), "");
  EXPECT_EQ(set.positional(), (std::vector<std::string>{"a", "-j"}));
}

TEST(FlagSetTest, TwoFormsReportsTheFirstFlagInDeclarationOrder) {
  FlagSet set({BoolFlag({"debug", "d"}, ""), BoolFlag({"interactive", "i"}, "")});
  // Both flags come under two names. Debug is reported because it is declared first, and its
  // later-declared name "d" comes before "debug". A single dash also works for a long name.
  ASSERT_TRUE(set.Parse({"-i", "--interactive", "-debug", "-d"}));
  EXPECT_EQ(set.TwoFormsReport(), "Cannot use two forms of the same flag: d debug");
}

TEST(ReorderCommandArgsTest, FlagsFirstThenEarlierArgumentsThenTerminator) {
  using Args = std::vector<std::string>;
  struct Case {
    Args in;
    Args out;
  };
  // A lone "-" counts as an argument, not a flag. A "--" that comes before any flag leaves the
  // order unchanged.
  const std::vector<Case> cases = {
      {{}, {}},
      {{"a", "b"}, {"a", "b"}},
      {{"a", "-j", "b"}, {"-j", "b", "a"}},
      {{"a", "-", "-j"}, {"-j", "a", "-"}},
      {{"a", "--", "-j"}, {"a", "--", "-j"}},
      {{"a", "-f", "x", "--", "b", "-j"}, {"-f", "x", "a", "--", "b", "-j"}},
      {{"--", "-j", "a"}, {"--", "-j", "a"}},
      {{"-j", "a", "-x"}, {"-j", "a", "-x"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReorderCommandArgs(c.in), c.out);
  }
}

}  // namespace
}  // namespace cliapp
