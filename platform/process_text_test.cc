/*
 * Checks the portable texts of process start on every platform. These are the failure messages,
 * with paths quoted as literals, and the Windows argument quoting against the runtime's backslash
 * rules. They also cover the filter that keeps VRNCLI_ settings from children, both with
 * case-sensitive names and without.
 */
#include "platform/process_text.h"

#include <gtest/gtest.h>

namespace vrn {
namespace {

// The path is quoted as a string literal: backslashes doubled, and what is
// not printable escaped.
TEST(ProcessTextTest, NotAtPathQuotesThePath) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"/usr/bin/pkcs15-tool", R"("/usr/bin/pkcs15-tool")"},
      {R"(\Program Files (x86)\OpenSC Project\OpenSC\tools\pkcs15-tool.exe)",
       R"("\\Program Files (x86)\\OpenSC Project\\OpenSC\\tools\\pkcs15-tool.exe")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"tab\tnl\ncr\r\x01\x7f", R"("tab\tnl\ncr\r\x01\x7f")"},
      {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
      {"bad\xff\xc3", R"("bad\xff\xc3")"},
      {"c1\xc2\x85 nbsp\xc2\xa0", R"("c1\u0085 nbsp\u00a0")"},
      {"shy\xc2\xad ls\xe2\x80\xa8 bom\xef\xbb\xbf", R"("shy\u00ad ls\u2028 bom\ufeff")"},
      {"cn\xcd\xb8\xe2\x81\xa5\xef\xbf\xb0", R"("cn\u0378\u2065\ufff0")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NotAtPathText(c.in), "exec: " + c.want + ": file does not exist") << c.in;
  }
}

TEST(ProcessTextTest, FailureTexts) {
  EXPECT_EQ(ExitStatusText(1), "exit status 1");
  // A status above the 32-bit signed range must print as given, which the long long parameter
  // allows.
  EXPECT_EQ(ExitStatusText(3221225477), "exit status 3221225477");
  EXPECT_EQ(NotAtPathText(R"(\Program Files (x86)\OpenSC Project\OpenSC\tools\pkcs15-crypt.exe)"),
            R"(exec: "\\Program Files (x86)\\OpenSC Project\\OpenSC\\tools\\pkcs15-crypt.exe": )"
            "file does not exist");
}

TEST(QuoteWindowsArgTest, RoundTripsThroughTheRuntimeRules) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"plain", "plain"},
      {"", R"("")"},
      {"two words", R"("two words")"},
      {R"(C:\dir\file)", R"(C:\dir\file)"},
      {R"(C:\dir with space\)", R"("C:\dir with space\\")"},
      {R"(a"b)", R"("a\"b")"},
      {R"(a\"b)", R"("a\\\"b")"},
      {R"(a\\"b)", R"("a\\\\\"b")"},
      {"tab\there", "\"tab\there\""},
      {R"(no\\quote\\)", R"(no\\quote\\)"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteWindowsArg(c.in), c.want) << c.in;
}

// The program keeps its single backslashes inside quotes, and the empty last argument becomes "".
TEST(WindowsCommandLineTest, QuotesProgramAndEachArgument) {
  EXPECT_EQ(
      WindowsCommandLine(R"(\Program Files (x86)\OpenSC Project\OpenSC\tools\pkcs15-crypt.exe)",
                         {"-s", "-k", "10", "-R", "-f", "rs", "--pin", "-", ""}),
      R"("\Program Files (x86)\OpenSC Project\OpenSC\tools\pkcs15-crypt.exe" )"
      R"(-s -k 10 -R -f rs --pin - "")");
}

// "VRNCLI" and "" are shorter than the prefix and always pass. "=C:=C:\" and names that differ
// beyond the prefix pass too.
TEST(PassedToChildTest, OwnSettingsStayBehind) {
  struct Case {
    std::string entry;
    bool posix, windows;  // passed on with case-sensitive names, and without
  } cases[] = {
      {"VRNCLI_PIN=1234", false, false},
      {"VRNCLI_CERT_MAGIC=7", false, false},
      {"VRNCLI_=", false, false},
      {"vrncli_pin=1234", true, false},
      {"Vrncli_Port=COM5", true, false},
      {"VRNCLI=x", true, true},
      {"VRNCLIX_PIN=x", true, true},
      {"X_VRNCLI_PIN=x", true, true},
      {"PATH=/usr/bin:/bin", true, true},
      {"=C:=C:\\", true, true},
      {"VRNCLI", true, true},
      {"", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PassedToChild(c.entry, false), c.posix) << c.entry;
    EXPECT_EQ(PassedToChild(c.entry, true), c.windows) << c.entry;
  }
}

}  // namespace
}  // namespace vrn
