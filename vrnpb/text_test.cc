/*
 * Checks writeText and String against fixed messages: the samples, a configuration with unknown
 * fields at two depths, escaping cases, and a configuration that fills the output buffer more than
 * twice. Most cases read the full form through Text, which joins the writes in order, so they see
 * the bytes whatever the buffer split.
 */
#include "vrnpb/text.h"

#include <gtest/gtest.h>

#include "vrnpb/codec.h"
#include "vrnpb/render_testing.h"

namespace vrnpb {
namespace {

using testing::RecordingWriter;
using testing::SampleConfig;
using testing::SampleStatus;

std::string Text(const google::protobuf::Message& m) {
  RecordingWriter out;
  EXPECT_FALSE(writeText(m, out));
  std::string all;
  for (const std::string& w : out.writes) all += w;
  return all;
}

TEST(WriteText, WritesTheSampleConfiguration) {
  EXPECT_EQ(Text(SampleConfig()), testing::SampleConfigText());
}

TEST(WriteText, WritesUnknownFieldsAfterTheKnownOnes) {
  const std::string expected =
      "version: \"2.1\"\n"
      "isNetworkConnected: false\n"
      "isWirelessConnected: true\n"
      "/* 10 unknown bytes */\n"
      "30: 5\n"
      "31: \"a\\x00\xC3\xA9\"\n";
  EXPECT_EQ(Text(SampleStatus()), expected);

  // The same status as it arrives from the gateway.
  STATUS decoded;
  // The 19 bytes are field 1 as a three-byte text, then fields 4 and 12 as varints 0 and 1. Key F0
  // 01 (field 30, varint) comes with 5, and key FA 01 (field 31, length-delimited) with four
  // bytes. These last two fields make the ten unknown bytes.
  ASSERT_FALSE(Unmarshal(std::string("\x0A\x03"
                                     "2.1"
                                     "\x20\x00\x60\x01"
                                     "\xF0\x01\x05\xFA\x01\x04"
                                     "a\0\xC3\xA9",
                                     19),
                         &decoded));
  EXPECT_EQ(Text(decoded), expected);
}

// A CONFIG whose wifi carries unknown fields of every wire type, a group
// among them, and which has an unknown field of its own.
CONFIG ConfigWithNestedUnknownFields() {
  CONFIG c;
  SERVICE* wifi = c.mutable_wifi();
  wifi->set_strength(70);
  auto* unknown = wifi->mutable_unknown_fields();
  unknown->AddVarint(20, 1);
  unknown->AddFixed64(21, UINT64_MAX);
  unknown->AddFixed32(22, 7);
  auto* group = unknown->AddGroup(23);
  group->AddVarint(1, 7);
  group->AddLengthDelimited(2, "x");
  unknown->AddLengthDelimited(24, "\a\x7F");
  c.mutable_unknown_fields()->AddVarint(9, 0);
  return c;
}

TEST(WriteText, WritesUnknownFieldsInsideTheirMessage) {
  // The 33 bytes are 3 for field 20, 10 for the fixed64, 6 for the fixed32, 9 for the group
  // (two-byte start and end keys and its two members) and 5 for field 24. The CONFIG's own field 9
  // takes 2, and UINT64_MAX prints as unsigned.
  EXPECT_EQ(Text(ConfigWithNestedUnknownFields()),
            "wifi: <\n"
            "  strength: 70\n"
            "  /* 33 unknown bytes */\n"
            "  20: 1\n"
            "  21: 18446744073709551615\n"
            "  22: 7\n"
            "  23 {\n"
            "    1: 7\n"
            "    2: \"x\"\n"
            "  }\n"
            "  24: \"\\a\\u007f\"\n"
            ">\n"
            "/* 2 unknown bytes */\n"
            "9: 0\n");
}

// Unknown bytes read as UTF-8: what is not printable (categories L, M, N, P,
// S and the blank), unassigned code points included, is escaped.
TEST(WriteText, QuotesUnknownBytesByCharacterClass) {
  struct Case {
    std::string bytes, quoted;
  };
  const Case cases[] = {
      {"\xCD\xB8", R"("\u0378")"},      // unassigned
      {"\xE2\x81\xA5", R"("\u2065")"},  // unassigned
      {"\xEF\xBF\xB0", R"("\ufff0")"},  // unassigned
      {"\xC2\xAD", R"("\u00ad")"},      // soft hyphen, a format character
      {"\xE2\x80\xA8", R"("\u2028")"},  // line separator
      {"\xEF\xBB\xBF", R"("\ufeff")"},  // byte-order mark
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"\xF3\xB0\x80\x80", R"("\U000f0000")"},  // private use
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    STATUS status;
    // Field 31 is key FA 01, a one-byte length (each case is under 128 bytes) and the bytes, so
    // the unknown size is three more than the case: 5 for a two-byte case.
    std::string field = std::string("\xFA\x01") + static_cast<char>(c.bytes.size()) + c.bytes;
    ASSERT_FALSE(Unmarshal(field, &status));
    EXPECT_EQ(Text(status),
              "/* " + std::to_string(field.size()) + " unknown bytes */\n31: " + c.quoted + "\n");
    // The one-line form drops the comment line and ends with a blank in place of the line break.
    EXPECT_EQ(String(&status), "31:" + c.quoted + " ");
  }
}

TEST(WriteText, WritesPresentZeroValuesAndNothingForAnEmptyMessage) {
  RecordingWriter out;
  // An empty CONFIG leaves the buffer empty, so Finish makes no write at all. The zero values set
  // below are present and therefore printed.
  EXPECT_FALSE(writeText(CONFIG(), out));
  EXPECT_TRUE(out.writes.empty());

  STATUS s;
  s.set_isnetworkconnected(false);
  s.set_linkcodeexpiration(0);
  s.set_osname("");
  EXPECT_EQ(Text(s), "isNetworkConnected: false\nlinkCodeExpiration: 0\nosName: \"\"\n");
}

TEST(WriteText, EscapesTextsByteByByteInOctal) {
  struct Case {
    std::string text, quoted;
  };
  using namespace std::string_literals;
  // Each byte outside printable ASCII takes three octal digits: 0xC3 is 3*64+0*8+3, giving \303,
  // and 0x0B gives \013.
  const Case cases[] = {
      {"\xC3\xA9", R"("\303\251")"},
      {"\xFF", R"("\377")"},
      {"\x7F", R"("\177")"},
      {"\xE2\x80\xA8", R"("\342\200\250")"},
      {"' <>&~", R"("' <>&~")"},
      {"\n\r\t\"\\", R"("\n\r\t\"\\")"},
      {"\x01\x0B\x1F\0"s, R"("\001\013\037\000")"},
  };
  for (const Case& c : cases) {
    CONFIG config;
    config.mutable_setup()->set_mode(c.text);
    EXPECT_EQ(Text(config), "setup: <\n  mode: " + c.quoted + "\n>\n");
  }
}

// Its rendering exceeds 8192 bytes yet makes exactly three writes: two full 4096-byte buffers,
// then Finish hands over the remainder.
CONFIG LargeConfig() {
  CONFIG c;
  c.mutable_wifi()->set_name(std::string(10000, 'a'));
  c.mutable_cell()->add_domains(std::string(500, 'b'));
  return c;
}

TEST(WriteText, WritesThroughA4096ByteBuffer) {
  vrn::StringWriter whole;
  ASSERT_FALSE(writeText(LargeConfig(), whole));
  ASSERT_GT(whole.text().size(), 2 * 4096u);

  RecordingWriter out;
  ASSERT_FALSE(writeText(LargeConfig(), out));
  ASSERT_EQ(out.writes.size(), 3u);
  EXPECT_EQ(out.writes[0].size(), 4096u);
  EXPECT_EQ(out.writes[1].size(), 4096u);
  EXPECT_EQ(out.writes[0] + out.writes[1] + out.writes[2], whole.text());
}

TEST(WriteText, StopsAtTheFirstFailedWrite) {
  vrn::StringWriter whole;
  ASSERT_FALSE(writeText(LargeConfig(), whole));
  // Failing write 0 or 1 stops a full buffer mid-rendering, and failing write 2 hits the write
  // made by Finish. Each time no write follows the failure, and the first write is still the start
  // of the whole text.
  for (std::size_t fail_at : {0u, 1u, 2u}) {
    RecordingWriter out(fail_at, "write /dev/stdout: broken pipe");
    EXPECT_EQ(writeText(LargeConfig(), out), vrn::Error::New("write /dev/stdout: broken pipe"));
    ASSERT_EQ(out.writes.size(), fail_at + 1);
    EXPECT_EQ(out.writes[0], whole.text().substr(0, out.writes[0].size()));
  }
}

TEST(String, GivesTheOneLineFormOfEveryMessage) {
  EXPECT_EQ(String(nullptr), "<nil>");
  const CONFIG sample_config = SampleConfig();
  const STATUS sample_status = SampleStatus();
  const CONFIG nested_unknown = ConfigWithNestedUnknownFields();
  // ethernet is present without fields, so it shows as empty angle brackets; the non-ASCII name
  // takes octal escapes as in the full form.
  EXPECT_EQ(String(&sample_config),
            R"(setup:<mode:"auto" > ethernet:<> wifi:<iPv4Method:"auto" iPv6PrefixLength:0 )"
            R"(nameservers:"10.0.0.1" nameservers:"10.0.0.2" name:"B\303\274ro <1> & \"x\"" )"
            R"(strength:70 > )");
  EXPECT_EQ(String(&sample_status),
            "version:\"2.1\" isNetworkConnected:false isWirelessConnected:true 30:5 "
            "31:\"a\\x00\xC3\xA9\" ");
  EXPECT_EQ(String(&nested_unknown),
            R"(wifi:<strength:70 20:1 21:18446744073709551615 22:7 23 { 1:7 2:"x" } )"
            R"(24:"\a\u007f" > 9:0 )");

  USBFRAME empty;
  EXPECT_EQ(String(&empty), "");
  CONFIG setup_only;
  setup_only.mutable_setup();
  EXPECT_EQ(String(&setup_only), "setup:<> ");

  USBFRAME reboot;
  reboot.set_requestmethod(USBFRAME::CMD);
  reboot.mutable_cmd()->set_operation(CMD::REBOOT);
  EXPECT_EQ(String(&reboot), "requestMethod:CMD cmd:<operation:REBOOT > ");

  USBFRAME reply;
  // 13 and -1 have no names in their enumerations, so they print as signed numbers; once named
  // values are set, the names appear.
  reply.set_requestmethod(13);
  reply.set_responsecode(-1);
  reply.mutable_status()->set_linkcodeexpiration(126);
  EXPECT_EQ(String(&reply), "requestMethod:13 responseCode:-1 status:<linkCodeExpiration:126 > ");
  reply.set_requestmethod(USBFRAME::STATUS_GET);
  reply.set_responsecode(USBFRAME::ERROR_BAD_SIGNATURE);
  EXPECT_EQ(String(&reply),
            "requestMethod:STATUS_GET responseCode:ERROR_BAD_SIGNATURE "
            "status:<linkCodeExpiration:126 > ");
}

TEST(String, QuotesBytesLikeTexts) {
  FTP ftp;
  ftp.set_filename("a");
  ftp.set_seqnum(0);
  ftp.set_eof(false);
  ftp.set_payload("");
  EXPECT_EQ(String(&ftp), R"(filename:"a" seqNum:0 eof:false payload:"" )");

  RAWCERT cert;
  // Bytes fields take the same octal escaping: 0x30 is the printable '0', 0x82 becomes \202 and
  // 0xFF becomes \377.
  cert.set_certdata(std::string("\x30\x82\x00", 3));
  cert.set_sha256("\xFF\"");
  EXPECT_EQ(String(&cert), R"(certData:"0\202\000" sha256:"\377\"" )");

  CMD cmd;
  cmd.set_operation(CMD::RESTART_APP);
  cmd.set_shellcmd("ls -l");
  cmd.set_shellresp("a\nb");
  EXPECT_EQ(String(&cmd), R"(operation:RESTART_APP shellCmd:"ls -l" shellResp:"a\nb" )");
}

}  // namespace
}  // namespace vrnpb
