/*
 * Tests readConfigJSON with in-memory and chunked streams. A read configuration is compared
 * through its one-line text form from String, and an error through its whole text. The cases cover
 * how member names match fields, how null, repeated members and lists are stored, string decoding,
 * the errors for truncated streams, bad syntax and mismatched kinds, and how much of the stream is
 * taken. ChunkedReader hands out its text in small pieces and counts reads, so tests can see when
 * reading stops and that a stream's own error comes back unchanged.
 */
#include "vrnpb/json_read.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "vrnpb/json_write.h"
#include "vrnpb/render_testing.h"
#include "vrnpb/text.h"

namespace vrnpb {
namespace {

using namespace std::string_literals;

vrn::Error Read(const std::string& doc, CONFIG* c) {
  vrn::StringReader in(doc);
  return readConfigJSON(in, c);
}

// The configuration a document gives, in its one-line text form, which shows
// presence and zero values alike.
std::string ReadAsText(const std::string& doc) {
  CONFIG c;
  vrn::Error err = Read(doc, &c);
  // A failed read is recorded as a test failure, and the partly filled configuration is still
  // returned as text.
  EXPECT_FALSE(err) << doc << ": " << err.text();
  return String(&c);
}

std::string ReadError(const std::string& doc) {
  CONFIG c;
  return Read(doc, &c).text();
}

// Hands out its text a few bytes per read and counts the reads. At the end
// of the text it reports the end of the stream, or end_error when given.
class ChunkedReader : public vrn::Reader {
 public:
  // An empty end_error means the stream ends cleanly.
  ChunkedReader(std::string text, std::size_t chunk, std::string end_error = "")
      : text_(std::move(text)), chunk_(chunk), end_error_(std::move(end_error)) {}
  vrn::Result<std::size_t> Read(char* buf, std::size_t len) override {
    // Every call counts, including the final zero-byte one that reports the end.
    ++reads;
    if (pos_ == text_.size()) {
      // A clean end is zero bytes with no error.
      if (end_error_.empty()) return {0, {}};
      return {0, vrn::Error::New(end_error_)};
    }
    // At most chunk bytes per call, whatever len allows, so values are split across reads.
    std::size_t n = text_.copy(buf, std::min(len, chunk_), pos_);
    pos_ += n;
    return {n, {}};
  }
  int reads = 0;

 private:
  std::string text_;
  std::size_t chunk_;
  std::string end_error_;
  std::size_t pos_ = 0;
};

// writeJSON's output, captured as the recording writer's first write, must read back to the sample
// configuration.
TEST(ReadConfigJSON, ReadsBackTheSampleRendering) {
  testing::RecordingWriter out;
  ASSERT_FALSE(writeJSON(testing::SampleConfig(), out));
  CONFIG c;
  ASSERT_FALSE(Read(out.writes[0], &c));
  const CONFIG sample = testing::SampleConfig();
  EXPECT_EQ(String(&c), String(&sample));
}

TEST(ReadConfigJSON, StoresByTheMemberRules) {
  struct Case {
    std::string doc, text;
  };
  // Text "" is an empty CONFIG, and "setup:<> " a present but empty message. magicK and magicKeyX
  // match no field because names are compared whole, and 4294967295 is the largest value an
  // unsigned 32-bit field takes.
  const Case cases[] = {
      {"{}", ""},
      {" \t\r\nnull", ""},
      {R"({"setup":{}})", "setup:<> "},
      {R"({"setup":{"mode":""},"wifi":{"strength":0}})", R"(setup:<mode:"" > wifi:<strength:0 > )"},
      // Letter case, and the two non-ASCII characters that fold to k and s.
      {R"({"SETUP":{"MODE":"x"},"Usb":{"IPV4ADDRESS":"a"}})",
       R"(setup:<mode:"x" > uSB:<iPv4Address:"a" > )"},
      {"{\"factory\":{\"magic\xE2\x84\xAA"
       "ey\":5},\"wifi\":{\"\\u017ftrength\":6}}",
       "factory:<magicKey:5 > wifi:<strength:6 > "},
      {R"({"factory":{"magicK":5,"magicKeyX":6}})", "factory:<> "},
      // Unknown members are skipped with their whole value.
      {R"({"x":{"a":[1,{"b":null}],"c":"}"},"setup":{"mode":"m","y":[[]]}})",
       R"(setup:<mode:"m" > )"},
      // Limits of an unsigned field; a factory without magicKey reads.
      {R"({"wifi":{"strength":4294967295},"factory":{"serialNumber":"s"}})",
       R"(factory:<serialNumber:"s" > wifi:<strength:4294967295 > )"},
      // null makes a field absent; the later member wins.
      {R"({"setup":{"mode":"a"},"setup":null,"ethernet":{"name":"n","name":null,"state":"s"}})",
       R"(ethernet:<state:"s" > )"},
      {R"({"wifi":{"name":"a","name":"b","strength":1,"strength":2}})",
       R"(wifi:<name:"b" strength:2 > )"},
      // Two members naming one nested message fill it further.
      {R"({"wifi":{"name":"a"},"wifi":{"strength":1}})", R"(wifi:<name:"a" strength:1 > )"},
      // Lists: null elements give empty texts, null and [] give no list, and
      // a later list replaces an earlier one.
      {R"({"wifi":{"nameservers":["a",null,"b"],"security":["x"]}})",
       R"(wifi:<nameservers:"a" nameservers:"" nameservers:"b" security:"x" > )"},
      {R"({"wifi":{"nameservers":["a"],"nameservers":null,"domains":["d"],"domains":[]}})",
       "wifi:<> "},
      {R"({"wifi":{"nameservers":["a","b"],"nameservers":["c"]}})", R"(wifi:<nameservers:"c" > )"},
      // Only the first value counts; whatever follows it is never looked at.
      {R"({"setup":{"mode":"1"}} {"setup":{"mode":"2"}})", R"(setup:<mode:"1" > )"},
      {R"({"setup":{}}garbage{)", "setup:<> "},
      {"null]", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAsText(c.doc), c.text) << c.doc;
}

TEST(ReadConfigJSON, DecodesStrings) {
  struct Case {
    std::string json, text;
  };
  const Case cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u00e9\u20AC\ud83d\ude00")", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {R"("\u0000")", "\0"s},
      {"\"\xC3\xA9\xE2\x80\xA8<>&'\"", "\xC3\xA9\xE2\x80\xA8<>&'"},
      // Lone surrogate escapes and bytes that are not UTF-8 become U+FFFD.
      {R"("\ud800x\udc00\ud800\u0041")",
       "\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD"
       "A"},
      {R"("\ud800\\u")", "\xEF\xBF\xBD\\u"},
      {"\"a\xFFz\x80\"", "a\xEF\xBF\xBDz\xEF\xBF\xBD"},
      {"\"\xED\xA0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\"\x7F\"", "\x7F"},
  };
  for (const Case& c : cases) {
    CONFIG config;
    ASSERT_FALSE(Read(R"({"setup":{"mode":)" + c.json + "}}", &config)) << c.json;
    EXPECT_EQ(config.setup().mode(), c.text) << c.json;
  }
  CONFIG config;
  ASSERT_FALSE(Read(R"({"set\u0075p":{"mode":"m"}})", &config));
  EXPECT_EQ(config.setup().mode(), "m") << "member names have their escapes resolved";
}

TEST(ReadConfigJSON, FailsOnStreamsWithoutACompleteValue) {
  struct Case {
    std::string doc, error;
  };
  // EOF only when nothing but white space came; any started value, even a bare '-' or a partial
  // literal, gives unexpected EOF.
  const Case cases[] = {
      {"", "EOF"},
      {" \r\n\t \n", "EOF"},
      {"{", "unexpected EOF"},
      {R"(  {"setup":{"mode":"a)", "unexpected EOF"},
      {R"({"setup":{"mode":"a\)", "unexpected EOF"},
      {"nul", "unexpected EOF"},
      {"-", "unexpected EOF"},
      {"[1,", "unexpected EOF"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadError(c.doc), c.error) << c.doc;
}

TEST(ReadConfigJSON, ReportsSyntaxErrors) {
  struct Case {
    std::string doc, error;
  };
  // A byte order mark is not skipped; its first byte 0xEF is quoted as the character with that
  // code. Form feed is not JSON white space. In 01 the number ends at the leading zero, so the '1'
  // follows a complete value.
  const Case cases[] = {
      {"\xEF\xBB\xBF{}", "invalid character '\xC3\xAF' looking for beginning of value"},
      {"\f{}", R"(invalid character '\f' looking for beginning of value)"},
      {"x", "invalid character 'x' looking for beginning of value"},
      {"{'a':1}", R"(invalid character '\'' looking for beginning of object key string)"},
      {"{,}", "invalid character ',' looking for beginning of object key string"},
      {R"({"a" 1})", "invalid character '1' after object key"},
      {R"({"a":1 "b":2})", R"(invalid character '"' after object key:value pair)"},
      {R"({"a":[1 2]})", "invalid character '2' after array element"},
      {R"({"a":[1,]})", "invalid character ']' looking for beginning of value"},
      {"{\"a\":\"x\x01\"}", R"(invalid character '\x01' in string literal)"},
      {"{\"a\":\"x\ty\"}", R"(invalid character '\t' in string literal)"},
      {R"({"a":"\q"})", "invalid character 'q' in string escape code"},
      {R"({"a":"\u12g4"})", R"(invalid character 'g' in \u hexadecimal character escape)"},
      {R"({"a":-x})", "invalid character 'x' in numeric literal"},
      {R"({"a":01})", "invalid character '1' after object key:value pair"},
      {R"({"a":1.})", "invalid character '}' after decimal point in numeric literal"},
      {R"({"a":1e+})", "invalid character '}' in exponent of numeric literal"},
      {R"({"a":tru})", "invalid character '}' in literal true (expecting 'e')"},
      {R"({"a":fals})", "invalid character '}' in literal false (expecting 'e')"},
      {R"({"a":nil})", "invalid character 'i' in literal null (expecting 'u')"},
      // Syntax errors are found before anything is stored, so a type
      // mismatch earlier in the document does not hide them.
      {R"({"setup":1,"wifi":x})", "invalid character 'x' looking for beginning of value"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadError(c.doc), c.error) << c.doc;
}

TEST(ReadConfigJSON, ReportsTypeMismatches) {
  struct Case {
    std::string doc, error;
  };
  const std::string prefix = "json: cannot unmarshal ";
  // Errors name the JSON kind found, then the containing message type's short name and the member
  // path from the root in schema spelling (SETUP.setup.mode even though the member was written
  // SETUP), then the schema type. An unsigned field also quotes the number's text, and only plain
  // digits fit, so 1.0 and 1e2 fail. A bad list element names the element type, string.
  const Case cases[] = {
      {"[]", "array into value of type vrnpb.CONFIG"},
      {R"("x")", "string into value of type vrnpb.CONFIG"},
      {"12", "number into value of type vrnpb.CONFIG"},
      {"true", "bool into value of type vrnpb.CONFIG"},
      {R"({"setup":"auto"})", "string into field CONFIG.setup of type vrnpb.SETUP"},
      {R"({"wifi":[]})", "array into field CONFIG.wifi of type vrnpb.SERVICE"},
      {R"({"setup":{"mode":1}})", "number into field SETUP.setup.mode of type string"},
      {R"({"SETUP":{"mode":true}})", "bool into field SETUP.setup.mode of type string"},
      {R"({"wifi":{"strength":"70"}})", "string into field SERVICE.wifi.strength of type uint32"},
      {R"({"wifi":{"strength":4294967296}})",
       "number 4294967296 into field SERVICE.wifi.strength of type uint32"},
      {R"({"cell":{"strength":-1}})", "number -1 into field SERVICE.cell.strength of type uint32"},
      {R"({"cell":{"strength":1.0}})",
       "number 1.0 into field SERVICE.cell.strength of type uint32"},
      {R"({"cell":{"strength":1e2}})",
       "number 1e2 into field SERVICE.cell.strength of type uint32"},
      {R"({"factory":{"magicKey":{}}})",
       "object into field FACTORY.factory.magicKey of type uint32"},
      {R"({"wifi":{"nameservers":"a"}})",
       "string into field SERVICE.wifi.nameservers of type repeated string"},
      {R"({"cell":{"domains":{}}})",
       "object into field SERVICE.cell.domains of type repeated string"},
      {R"({"wifi":{"nameservers":["a",1]}})",
       "number into field SERVICE.wifi.nameservers of type string"},
      {R"({"wifi":{"nameservers":[["a"]]}})",
       "array into field SERVICE.wifi.nameservers of type string"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadError(c.doc), prefix + c.error) << c.doc;
}

TEST(ReadConfigJSON, TakesOnlyWhatItNeedsFromTheStream) {
  // Byte by byte, the object ends at its closing brace and no read follows.
  ChunkedReader objects(R"( {"setup":{"mode":"a"}} tail)", 1);
  CONFIG c;
  ASSERT_FALSE(readConfigJSON(objects, &c));
  EXPECT_EQ(c.setup().mode(), "a");
  // One read per byte of the 23-byte object text with its leading space; the closing brace arrives
  // in the last read, so the tail is never read.
  EXPECT_EQ(objects.reads, 23);

  // A top-level literal ends at the byte behind it, or at the end of the
  // stream.
  ChunkedReader literal("null", 3);
  EXPECT_FALSE(readConfigJSON(literal, &c));
  // Chunks of 3 give "nul", then "l", then a zero-byte read; the end of the stream completes the
  // literal.
  EXPECT_EQ(literal.reads, 3);
  ChunkedReader number("7", 3);
  // The lone number likewise ends with the stream, and is then rejected as the wrong kind for
  // CONFIG.
  EXPECT_EQ(readConfigJSON(number, &c).text(),
            "json: cannot unmarshal number into value of type vrnpb.CONFIG");
}

TEST(ReadConfigJSON, PassesReadErrorsOnUnchanged) {
  // The 9 bytes arrive as 4, 4 and 1, and the next read returns the given error in place of an
  // end.
  ChunkedReader in(R"({"setup":)", 4, "read /tmp/config.json: input/output error");
  CONFIG c;
  // Compared as errors, so the text must arrive unchanged.
  EXPECT_EQ(readConfigJSON(in, &c), vrn::Error::New("read /tmp/config.json: input/output error"));
}

TEST(ReadConfigJSON, ReadsDocumentsLargerThanOneRead) {
  // A string of 10,000 bytes spans several 4096-byte reads, so the scan state must carry across
  // appended chunks before setup is reached.
  std::string doc = R"({"x":")" + std::string(10000, 'a') + R"(","setup":{"mode":"m"}})";
  CONFIG c;
  ASSERT_FALSE(Read(doc, &c));
  EXPECT_EQ(c.setup().mode(), "m");
}

}  // namespace
}  // namespace vrnpb
