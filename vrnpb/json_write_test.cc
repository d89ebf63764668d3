/*
 * Tests the JSON rendering through a RecordingWriter, comparing whole lines including the trailing
 * LF. JSONLine checks that each rendering succeeds in exactly one write. The cases cover the
 * sample configuration, present zero values against absent fields and empty lists, the link-code
 * record, a failing writer, and the byte-by-byte escapes of AppendJSONString.
 */
#include "vrnpb/json_write.h"

#include <gtest/gtest.h>

#include "vrnpb/render_testing.h"

namespace vrnpb {
namespace {

using testing::RecordingWriter;
using testing::SampleConfig;
using testing::SampleStatus;

template <typename Record>
std::string JSONLine(const Record& r) {
  RecordingWriter out;
  EXPECT_FALSE(writeJSON(r, out));
  EXPECT_EQ(out.writes.size(), 1u) << "the line must go out in one write";
  // Returns an empty line when nothing was written, so a failed expectation above is not followed
  // by indexing an empty vector.
  return out.writes.empty() ? "" : out.writes[0];
}

TEST(WriteJSON, WritesTheSampleConfiguration) {
  EXPECT_EQ(JSONLine(SampleConfig()), testing::SampleConfigJSON());
}

TEST(WriteJSON, LeavesUnknownFieldsOut) {
  EXPECT_EQ(JSONLine(SampleStatus()),
            "{\"version\":\"2.1\",\"isNetworkConnected\":false,\"isWirelessConnected\":true}\n");
}

TEST(WriteJSON, WritesPresentZeroValuesAndSkipsAbsentFieldsAndEmptyLists) {
  // An empty CONFIG has no present field, so only the braces remain.
  EXPECT_EQ(JSONLine(CONFIG()), "{}\n");
  CONFIG c;
  c.mutable_setup()->set_mode("");
  c.mutable_usb()->set_strength(0);
  c.mutable_cell()->add_domains("");
  c.mutable_factory()->set_magickey(0);
  EXPECT_EQ(JSONLine(c), R"({"factory":{"magicKey":0},"setup":{"mode":""},"uSB":{"strength":0},)"
                         R"("cell":{"domains":[""]}})"
                         "\n");
  STATUS s;
  s.set_isnetworkconnected(false);
  // The largest uint32 value, which must appear in full as decimal.
  s.set_linkcodeexpiration(4294967295u);
  s.set_bootloaderyoctoversion("y");
  EXPECT_EQ(JSONLine(s), R"({"isNetworkConnected":false,"linkCodeExpiration":4294967295,)"
                         R"("bootloaderYoctoVersion":"y"})"
                         "\n");
}

TEST(WriteJSON, WritesAllThreeMembersOfTheLinkCodeRecord) {
  EXPECT_EQ(JSONLine(LinkCodeRecord{}), R"({"linkCode":"","expiration":0,"serialNumber":""})"
                                        "\n");
  EXPECT_EQ(JSONLine(LinkCodeRecord{"<A&B>", 126, "SN-1"}),
            R"({"linkCode":"\u003cA\u0026B\u003e","expiration":126,"serialNumber":"SN-1"})"
            "\n");
}

TEST(WriteJSON, ReturnsTheFailedWriteUnchanged) {
  // The error text is given to the writer. writeJSON must return that same error and still have
  // made exactly one write.
  RecordingWriter out(0, "write /dev/stdout: broken pipe");
  EXPECT_EQ(writeJSON(CONFIG(), out), vrn::Error::New("write /dev/stdout: broken pipe"));
  EXPECT_EQ(out.writes.size(), 1u);
}

TEST(AppendJSONString, EscapesByteByByte) {
  struct Case {
    std::string text, json;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"\"\\/'", R"("\"\\/'")"},
      {"\n\r\t", R"("\n\r\t")"},
      {"\x01\b\f\x1F\0"s, R"("\u0001\u0008\u000c\u001f\u0000")"},
      {"<>&", R"("\u003c\u003e\u0026")"},
      {" ~\x7F", "\" ~\x7F\""},
      {"\xC3\xA9\xF0\x9F\x98\x80", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
      {"\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"},
      {"a\xFFz", R"("a\ufffdz")"},
      {"\x80", R"("\ufffd")"},
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},  // an encoded surrogate
      {"\xC0\xAF", R"("\ufffd\ufffd")"},            // an overlong '/'
      {"\xE2\x82", R"("\ufffd\ufffd")"},            // truncated
  };
  for (const Case& c : cases) {
    std::string out;
    AppendJSONString(&out, c.text);
    EXPECT_EQ(out, c.json);
  }
}

TEST(AppendJSONMemberName, SeparatesMembersWithCommas) {
  std::string out = "{";
  AppendJSONMemberName(&out, "a");
  out += "1";
  // The second name follows "1", not '{', so a comma goes before it, and '<' in a name is escaped
  // like in any string.
  AppendJSONMemberName(&out, "b<");
  out += "2}";
  EXPECT_EQ(out, R"({"a":1,"b\u003c":2})");
}

}  // namespace
}  // namespace vrnpb
