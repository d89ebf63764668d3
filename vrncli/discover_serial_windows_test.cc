/*
 * Tests discoverUSBModem against a fake REG that answers each query from a map keyed by the
 * queried key and records every argument list. Helpers build output in reg.exe's layout: a leading
 * CR LF, the key, values indented by four blanks and a closing blank line. A table of cases, run
 * as a parameterized suite, gives each case's answers and expects a port, an error text,
 * diagnostics and the keys queried, in order. Further tests check the exact arguments of the three
 * queries, and check SplitCRLF and WhitespaceFields on their own.
 */
#include "vrncli/discover_serial_windows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace vrncli {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Spelled out here instead of taken from the code under test, so a change to that constant makes
// the fake miss and the tests fail.
const std::string kSerialComm = "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
// FFFF is also the vendor that the table test passes, so these are the keys that test queries.
const std::string kInstances = InstanceKey("FFFF");
const std::string kInstance1 = kInstances + "\\6&1a2b3c4d&0&0002";
const std::string kInstance2 = kInstances + "\\6&5e6f7a8b&0&0002";
const std::string kProps1 = kInstance1 + "\\Device Parameters";
const std::string kProps2 = kInstance2 + "\\Device Parameters";

// What reg.exe prints for a key that holds only subkeys.
std::string SubkeyListing(const std::vector<std::string>& subkeys) {
  // The leading CR LF is trimmed away, so the first subkey becomes the first line, as in
  // "\r\nk1\r\nk2\r\n" giving the lines k1 and k2.
  std::string out = "\r\n";
  for (const auto& key : subkeys) out += key + "\r\n";
  return out;
}

// What reg.exe prints for a key with values, each given as it stands after
// the four-blank indent.
std::string ValueListing(const std::string& key, const std::vector<std::string>& values) {
  std::string out = "\r\n" + key + "\r\n";
  for (const auto& value : values) out += "    " + value + "\r\n";
  return out + "\r\n";
}

std::string PortNameListing(const std::string& propString, const std::string& port) {
  // Runs of four blanks between fields, so WhitespaceFields gives exactly the value name, the type
  // and the port.
  return ValueListing(propString, {"PortName    REG_SZ    " + port});
}

// Short name for an error answer, keeping the case table compact.
vrn::Error failure(const std::string& text) { return vrn::Error::New(text); }

// One canned answer of the tool: its output, or its failure. Implicit, so
// that tables of cases read as the tool's text.
struct Answer {
  // A default error marks success, as the expectations on err in the tests assume.
  Answer(std::string output) : result{std::move(output), {}} {}
  // Needed because a string literal would otherwise take two user-defined conversions, through
  // std::string, to reach Answer.
  Answer(const char* output) : Answer(std::string(output)) {}
  Answer(vrn::Error err) : result{{}, std::move(err)} {}
  vrn::Result<std::string> result;
};

// Answers each query by its key; a key it does not know fails as reg.exe
// does for a missing key.
struct FakeRegistry {
  // Keyed by the whole key string, so keys with trailing blanks or embedded LFs are separate
  // entries.
  std::map<std::string, Answer> answers;
  std::vector<std::vector<std::string>> calls;

  vrn::Result<std::string> operator()(const std::vector<std::string>& args) {
    calls.push_back(args);
    // Every query discoverUSBModem makes is QUERY, the key, then optionally /v PortName; at throws
    // if a call has fewer than two arguments.
    auto it = answers.find(args.at(1));
    // A case therefore lists only the keys it expects to reach; any other query fails with exit
    // status 1, which then shows in want_stderr or want_error.
    if (it == answers.end()) return {{}, failure("exit status 1")};
    return it->second.result;
  }
  // The table compares only these keys; the full arguments are checked by
  // RunsTheThreeQueriesWithTheirArguments.
  std::vector<std::string> QueriedKeys() const {
    std::vector<std::string> keys;
    for (const auto& call : calls) keys.push_back(call.at(1));
    return keys;
  }
};

// One table row: the fake's answers and everything discoverUSBModem must produce from them.
struct Case {
  std::string name;
  std::map<std::string, Answer> answers;
  std::string want_port;   // empty when an error is expected
  std::string want_error;  // empty on success
  // Exactly what is written to diagnostics, line ends included.
  std::string want_stderr;
  std::vector<std::string> want_queried;  // keys, in order
};

// Test listings show a case by its name, not by its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// COM1 and COM5 are the only listed ports, so instances naming any other port never match.
const std::string kTwoPorts = ValueListing(
    kSerialComm, {"\\Device\\Serial0    REG_SZ    COM1", "\\Device\\USBSER000    REG_SZ    COM5"});
const std::string kNotFound = "USB device could not be found";
// A failure text is passed through unchanged after the query's prefix, as the SerialQueryFailure
// case shows.
const std::string kNoRegistryTool =
    "exec: \"C:\\\\Windows\\\\system32\\\\reg.exe\": file does not exist";

// Each case starts a fresh FakeRegistry. An empty instance listing trims to empty text, and
// SplitCRLF gives one empty line, so the only PortName query is for "\Device Parameters"; " \r\n
// \n\r " trims to the same empty text. With LF-only output "\n" + kInstance1 + "\n" + kInstance2 +
// "\n", trimming leaves one line with no CR LF. A single query then goes to that whole text plus
// "\Device Parameters", which the fake does not know.
const Case kCases[] = {
    {"SecondInstanceMatchesWhenFirstPortIsNotListed",
     {{kInstances, SubkeyListing({kInstance1, kInstance2})},
      {kSerialComm, kTwoPorts},
      {kProps1, PortNameListing(kProps1, "COM7")},
      {kProps2, PortNameListing(kProps2, "COM5")}},
     "COM5",
     "",
     "",
     {kInstances, kSerialComm, kProps1, kProps2}},
    {"FirstListedInstanceWinsAndSecondIsNeverQueried",
     {{kInstances, SubkeyListing({kInstance1, kInstance2})},
      {kSerialComm, kTwoPorts},
      {kProps1, PortNameListing(kProps1, "COM1")},
      {kProps2, PortNameListing(kProps2, "COM5")}},
     "COM1",
     "",
     "",
     {kInstances, kSerialComm, kProps1}},
    {"PortNamesCompareCaseSensitively",
     {{kInstances, SubkeyListing({kInstance1})},
      {kSerialComm, kTwoPorts},
      {kProps1, PortNameListing(kProps1, "com5")}},
     "",
     kNotFound,
     "",
     {kInstances, kSerialComm, kProps1}},
    {"EmptyInstanceListingIsOneEmptyInstance",
     {{kInstances, ""},
      {kSerialComm, kTwoPorts},
      {"\\Device Parameters", PortNameListing("\\Device Parameters", "COM5")}},
     "COM5",
     "",
     "",
     {kInstances, kSerialComm, "\\Device Parameters"}},
    {"InstanceListingOfBlanksAndLineEndsIsOneEmptyInstance",
     {{kInstances, " \r\n \n\r "}, {kSerialComm, kTwoPorts}},
     "",
     kNotFound,
     "Error Fetching COM Port for \\Device Parameters: exit status 1\n",
     {kInstances, kSerialComm, "\\Device Parameters"}},
    {"EmptySerialListingGivesNoPorts",
     {{kInstances, SubkeyListing({kInstance1})},
      {kSerialComm, ""},
      {kProps1, PortNameListing(kProps1, "COM5")}},
     "",
     kNotFound,
     "",
     {kInstances, kSerialComm, kProps1}},
    {"FirstSerialLineIsNeverAPortEvenWithThreeFields",
     {{kInstances, SubkeyListing({kInstance1})},
      {kSerialComm, "\r\nSERIALCOMM REG_SZ COM5\r\n\r\n"},
      {kProps1, PortNameListing(kProps1, "COM5")}},
     "",
     kNotFound,
     "",
     {kInstances, kSerialComm, kProps1}},
    {"PortLineOfTwoFieldsIsReportedAndOthersCount",
     {{kInstances, SubkeyListing({kInstance1})},
      {kSerialComm, ValueListing(kSerialComm, {"\\Device\\Serial0    REG_SZ",
                                               "\\Device\\USBSER000    REG_SZ    COM5   "})},
      {kProps1, PortNameListing(kProps1, "COM5")}},
     "COM5",
     "",
     "Unexpected Field formatting [\\Device\\Serial0 REG_SZ]\n",
     {kInstances, kSerialComm, kProps1}},
    {"PortNameOutputOfOneLineIsSkipped",
     {{kInstances, SubkeyListing({kInstance1, kInstance2})},
      {kSerialComm, kTwoPorts},
      {kProps1, "\r\n" + kProps1 + "\r\n"},
      {kProps2, PortNameListing(kProps2, "COM5")}},
     "COM5",
     "",
     "Too many lines returned by Property Request for " + kProps1 + "\n",
     {kInstances, kSerialComm, kProps1, kProps2}},
    {"PortNameOutputOfThreeLinesIsSkipped",
     {{kInstances, SubkeyListing({kInstance1, kInstance2})},
      {kSerialComm, kTwoPorts},
      {kProps1,
       ValueListing(kProps1, {"PortName    REG_SZ    COM1", "PollingPeriod    REG_DWORD    0x0"})},
      {kProps2, PortNameListing(kProps2, "COM5")}},
     "COM5",
     "",
     "Too many lines returned by Property Request for " + kProps1 + "\n",
     {kInstances, kSerialComm, kProps1, kProps2}},
    {"ValueLineWithBlankInDataIsReportedWhole",
     {{kInstances, SubkeyListing({kInstance1})},
      {kSerialComm, kTwoPorts},
      {kProps1, PortNameListing(kProps1, "COM 5")}},
     "",
     kNotFound,
     "Unexpect Field formatting:     PortName    REG_SZ    COM 5\n",
     {kInstances, kSerialComm, kProps1}},
    {"PortQueryFailureIsReportedAndNextInstanceTried",
     {{kInstances, SubkeyListing({kInstance1, kInstance2})},
      {kSerialComm, kTwoPorts},
      {kProps1, failure("exit status 5")},
      {kProps2, PortNameListing(kProps2, "COM5")}},
     "COM5",
     "",
     "Error Fetching COM Port for " + kProps1 + ": exit status 5\n",
     {kInstances, kSerialComm, kProps1, kProps2}},
    // Blanks behind the last CR LF: trimmed from the instance listing, a
    // line of no fields in the port listing, a third line in a port name.
    // Port line messages come first, then those of the instances in order.
    {"BlanksAfterTheLastLineEnd",
     {{kInstances, SubkeyListing({kInstance1, kInstance2}) + "   "},
      {kSerialComm, "\r\n" + kSerialComm + "\r\n    \\Device\\USBSER000    REG_SZ    COM5\r\n   "},
      {kProps1, "\r\n" + kProps1 + "\r\n    PortName    REG_SZ    COM5\r\n   "},
      {kProps2, PortNameListing(kProps2, "COM 1")}},
     "",
     kNotFound,
     "Unexpected Field formatting []\n"
     "Too many lines returned by Property Request for " +
         kProps1 +
         "\n"
         "Unexpect Field formatting:     PortName    REG_SZ    COM 1\n",
     {kInstances, kSerialComm, kProps1, kProps2}},
    {"BlanksEndingAnInnerInstanceLineStayInTheKey",
     {{kInstances, SubkeyListing({kInstance1 + "  ", kInstance2})},
      {kSerialComm, kTwoPorts},
      {kInstance1 + "  \\Device Parameters", PortNameListing(kProps1, "COM5")}},
     "COM5",
     "",
     "",
     {kInstances, kSerialComm, kInstance1 + "  \\Device Parameters"}},
    {"LFOnlyInstanceListingIsOneLine",
     {{kInstances, "\n" + kInstance1 + "\n" + kInstance2 + "\n"}, {kSerialComm, kTwoPorts}},
     "",
     kNotFound,
     "Error Fetching COM Port for " + kInstance1 + "\n" + kProps2 + ": exit status 1\n",
     {kInstances, kSerialComm, kInstance1 + "\n" + kProps2}},
    {"LFOnlySerialListingIsOnlyItsFirstLine",
     {{kInstances, SubkeyListing({kInstance1})},
      {kSerialComm, "\n" + kSerialComm + "\n    \\Device\\USBSER000    REG_SZ    COM5\n\n"},
      {kProps1, PortNameListing(kProps1, "COM5")}},
     "",
     kNotFound,
     "",
     {kInstances, kSerialComm, kProps1}},
    {"LFOnlyPortNameOutputIsOneLine",
     {{kInstances, SubkeyListing({kInstance1})},
      {kSerialComm, kTwoPorts},
      {kProps1, "\n" + kProps1 + "\n    PortName    REG_SZ    COM5\n\n"}},
     "",
     kNotFound,
     "Too many lines returned by Property Request for " + kProps1 + "\n",
     {kInstances, kSerialComm, kProps1}},
    // NO-BREAK SPACE, IDEOGRAPHIC SPACE, EM SPACE and NEXT LINE separate fields.
    {"UnicodeWhiteSpaceSeparatesFields",
     {{kInstances, SubkeyListing({kInstance1})},
      {kSerialComm, ValueListing(kSerialComm, {"\\Device\\USBSER000\xC2\xA0REG_SZ\xE3\x80\x80"
                                               "COM5"})},
      {kProps1, ValueListing(kProps1, {"PortName\xE2\x80\x83REG_SZ\xC2\x85"
                                       "COM5"})}},
     "COM5",
     "",
     "",
     {kInstances, kSerialComm, kProps1}},
    // A lone 0xA0 byte is not UTF-8, so not a blank: the port reads "COM5\xA0".
    {"InvalidUTF8IsNeverWhiteSpace",
     {{kInstances, SubkeyListing({kInstance1})},
      {kSerialComm, ValueListing(kSerialComm, {"\\Device\\USBSER000 REG_SZ COM5\xA0"})},
      {kProps1, PortNameListing(kProps1, "COM5")}},
     "",
     kNotFound,
     "",
     {kInstances, kSerialComm, kProps1}},
    {"InstanceQueryFailureStopsBeforeTheSerialQuery",
     {{kInstances, failure("exit status 1")}, {kSerialComm, kTwoPorts}},
     "",
     "Error Fetching Varnel USB list: exit status 1",
     "",
     {kInstances}},
    {"SerialQueryFailure",
     {{kInstances, SubkeyListing({kInstance1})}, {kSerialComm, failure(kNoRegistryTool)}},
     "",
     "Error Fetching Serial Port List: " + kNoRegistryTool,
     "",
     {kInstances, kSerialComm}},
};

class DiscoverUSBModemTest : public ::testing::TestWithParam<Case> {};

TEST_P(DiscoverUSBModemTest, FindsPortAndReportsSkippedEntries) {
  const Case& c = GetParam();
  // The answers are copied in and calls starts empty, so no case sees another case's queries.
  FakeRegistry registry{c.answers, {}};
  vrn::StringWriter diagnostics;

  // std::ref makes the std::function call this registry rather than a copy of it, so the recorded
  // calls stay visible to the checks below.
  auto [port, err] = discoverUSBModem(std::ref(registry), "FFFF", diagnostics);

  EXPECT_EQ(port, c.want_port);
  EXPECT_EQ(err.text(), c.want_error);
  // The error flag is checked on its own, since a set error with empty text would pass the text
  // comparison above.
  EXPECT_EQ(static_cast<bool>(err), !c.want_error.empty());
  EXPECT_EQ(diagnostics.text(), c.want_stderr);
  // Order matters here: it shows which instances were reached and that the search stopped at the
  // first match.
  EXPECT_THAT(registry.QueriedKeys(), ElementsAreArray(c.want_queried));
}

INSTANTIATE_TEST_SUITE_P(Listings, DiscoverUSBModemTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(DiscoverUSBModem, RunsTheThreeQueriesWithTheirArguments) {
  // A vendor other than FFFF, written out in full, checks that InstanceKey builds the key from the
  // vendor id plus the fixed product and interface.
  const std::string instances =
      "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_0A1B&PID_0002&MI_02";
  const std::string instance = instances + "\\6&1a2b3c4d&0&0002";
  const std::string props = instance + "\\Device Parameters";
  FakeRegistry registry{{{instances, SubkeyListing({instance})},
                         {kSerialComm, kTwoPorts},
                         {props, PortNameListing(props, "COM5")}},
                        {}};
  vrn::StringWriter diagnostics;

  auto [port, err] = discoverUSBModem(std::ref(registry), "0A1B", diagnostics);

  EXPECT_FALSE(err) << err.text();
  EXPECT_EQ(port, "COM5");
  // The two listing queries take the key alone; only the PortName query adds /v PortName.
  EXPECT_THAT(registry.calls,
              ElementsAre(ElementsAre("QUERY", instances), ElementsAre("QUERY", kSerialComm),
                          ElementsAre("QUERY", props, "/v", "PortName")));
}

TEST(SplitCRLF, CutsOnlyAtCRLFPairsAndKeepsEmptyPieces) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {""}},
      {"a\r\nb", {"a", "b"}},
      {"\r\n", {"", ""}},
      {"a\r\n\r\nb\r\n", {"a", "", "b", ""}},
      {"a\nb\rc", {"a\nb\rc"}},
      {"a\r\r\nb\n\r\n", {"a\r", "b\n", ""}},
  };
  // A lone CR or LF never cuts: "a\r\r\nb\n\r\n" cuts at the pair starting at index 2, giving
  // "a\r", then at index 6 giving "b\n", then the empty tail.
  for (const auto& c : cases) {
    EXPECT_EQ(SplitCRLF(c.text), c.lines) << "text: " << testing::PrintToString(c.text);
  }
}

TEST(WhitespaceFields, SplitsAtRunsOfUnicodeWhiteSpace) {
  const struct {
    std::string line;
    std::vector<std::string> fields;
  } cases[] = {
      {"", {}},
      {" \t\r\n\v\f", {}},
      {"  a  b\tc  ", {"a", "b", "c"}},
      {"a\xC2\x85"
       "b\xC2\xA0"
       "c",
       {"a", "b", "c"}},  // NEL, NO-BREAK SPACE
      {"a\xE1\x9A\x80"
       "b\xE2\x80\x80"
       "c\xE2\x80\x8A"
       "d",
       {"a", "b", "c", "d"}},  // U+1680 U+2000 U+200A
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c\xE2\x80\xAF"
       "d",
       {"a", "b", "c", "d"}},  // U+2028 U+2029 U+202F
      {"a\xE2\x81\x9F"
       "b\xE3\x80\x80"
       "c",
       {"a", "b", "c"}},  // U+205F U+3000
      {"a\xE2\x80\x8B"
       "b\xE1\xA0\x8E"
       "c\xEF\xBB\xBF"
       "d",
       {"a\xE2\x80\x8B"
        "b\xE1\xA0\x8E"
        "c\xEF\xBB\xBF"
        "d"}},  // not white space
      {"a\xA0"
       "b\x85"
       "c",
       {"a\xA0"
        "b\x85"
        "c"}},  // lone bytes are not UTF-8
      {"a\xC0\xA0"
       "b\xE0\x80\xA0"
       "c",
       {"a\xC0\xA0"
        "b\xE0\x80\xA0"
        "c"}},                // overlong blanks
      {"a\xF0 ", {"a\xF0"}},  // truncated at the end
      {"a\xE2\x80"
       " b",
       {"a\xE2\x80", "b"}},  // truncated sequence, then a blank
      {"a\xE2\xE2\x80\x80"
       "b",
       {"a\xE2", "b"}},  // invalid byte, then U+2000
  };
  // The cases cover ASCII blanks, Unicode space and line separators, characters that look blank
  // but are not white space, and invalid UTF-8 such as lone bytes, overlong forms and truncated
  // sequences. Invalid input never splits a field, yet a valid blank right after it still does. In
  // "a\xE2\xE2\x80\x80b", the first \xE2 is invalid and joins the field, and the U+2000 after it
  // closes "a\xE2".
  for (const auto& c : cases) {
    EXPECT_EQ(WhitespaceFields(c.line), c.fields) << "line: " << testing::PrintToString(c.line);
  }
}

}  // namespace
}  // namespace vrncli
