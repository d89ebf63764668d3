// Outside input nested far deeper than any real document or frame must fail
// cleanly (or decode), never exhaust the stack.
#include <gtest/gtest.h>

#include <string>

#include "platform/stream.h"
#include "testsupport/bytes.h"
#include "vrnpb/codec.h"
#include "vrnpb/json_read.h"
#include "vrnpb/text.h"

namespace vrnpb {
namespace {

using testsupport::Bytes;

// Deeper than the 1000 group levels that already fail in the frame test, and used for every deep
// document.
constexpr int kDeep = 100000;

std::string Repeat(const std::string& piece, int n) {
  std::string out;
  // Reserving the final size once avoids repeated regrowth for strings of 100000 pieces.
  out.reserve(piece.size() * n);
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(DeepNestingTest, JSONDocumentsFailCleanlyOrSkip) {
  struct Case {
    const char* name;
    std::string document;
    const char* error;  // empty: reads without an error
  } cases[] = {
      {"open arrays", Repeat("[", kDeep), "unexpected EOF"},
      {"closed arrays", Repeat("[", kDeep) + Repeat("]", kDeep),
       "json: cannot unmarshal array into value of type vrnpb.CONFIG"},
      {"open objects", Repeat("{\"a\":", kDeep), "unexpected EOF"},
      {"unknown member skipped", Repeat("{\"a\":", kDeep) + "1" + Repeat("}", kDeep), ""},
      {"inside a known member",
       "{\"setup\":" + Repeat("{\"setup\":", kDeep) + "1" + Repeat("}", kDeep + 1), ""},
      {"array in a known member",
       "{\"setup\":{\"mode\":" + Repeat("[", kDeep) + Repeat("]", kDeep) + "}}",
       "json: cannot unmarshal array into field SETUP.setup.mode of type string"},
  };
  // Unknown members nested to any depth are skipped without error. A deep array in a known string
  // field instead fails with a type error, not a depth error.
  for (const Case& c : cases) {
    vrn::StringReader in(c.document);
    CONFIG config;
    EXPECT_EQ(readConfigJSON(in, &config).text(), c.error) << c.name;
  }
}

// A group of field 31 (key F8 01 with wire type 3, end marker FC 01).
std::string NestedGroups(int depth) {
  // depth openings followed by as many end markers, two bytes each. At 50 levels this makes the
  // 200 bytes that the rendering reports as unknown.
  return Repeat(Bytes("FB 01"), depth) + Repeat(Bytes("FC 01"), depth);
}

TEST(DeepNestingTest, DeeplyNestedGroupsInAFrameFailCleanly) {
  const std::string frames[] = {
      Bytes("08 01") + NestedGroups(kDeep),
      Bytes("08 01") + Repeat(Bytes("FB 01"), kDeep),  // never closed
      // Inside config.factory, two messages deep.
      Bytes("08 02 22 A5 1F 0A A2 1F 08 01") + NestedGroups(1000),
  };
  // Nesting 1000 deep already fails, even two messages down inside config.factory, while 50 levels
  // decode in the next test.
  for (const std::string& bytes : frames) {
    USBFRAME frame;
    EXPECT_EQ(Unmarshal(bytes, &frame).text(), "proto: malformed input: nesting too deep");
  }
}

TEST(DeepNestingTest, NestedGroupsWithinTheLimitDecodeAndRender) {
  USBFRAME frame;
  ASSERT_FALSE(Unmarshal(Bytes("08 01") + NestedGroups(50), &frame));
  vrn::StringWriter out;
  ASSERT_FALSE(writeText(frame, out));
  std::string lines;
  // Each group level is printed one line deeper, indented by two spaces per level, with opening
  // lines going down and closing lines coming back up.
  for (int i = 0; i < 50; ++i) lines += std::string(2 * i, ' ') + "31 {\n";
  for (int i = 49; i >= 0; --i) lines += std::string(2 * i, ' ') + "}\n";
  EXPECT_EQ(out.text(), "requestMethod: STATUS_GET\n/* 200 unknown bytes */\n" + lines);
  // Marshal must write the unknown groups back byte for byte.
  auto [encoded, err] = Marshal(frame);
  EXPECT_EQ(encoded, Bytes("08 01") + NestedGroups(50));
}

}  // namespace
}  // namespace vrnpb
