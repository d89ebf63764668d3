/*
 * Checks the stuffing both ways: the exact wire bytes of StuffFrame, recovery of bodies from
 * escapes StuffFrame itself never emits, and a round trip of all 256 byte values.
 */
#include "vrnconfig/vrnusb/frame.h"

#include <gtest/gtest.h>

namespace vrnusb {
namespace {

// Pushes wire bytes until the end flag; ended tells whether one was seen, and bytes after it are
// never pushed.
std::string Unstuff(std::string_view wire, bool* ended) {
  FrameUnstuffer u;
  *ended = false;
  for (char c : wire) {
    if (u.Push(static_cast<unsigned char>(c))) {
      *ended = true;
      break;
    }
  }
  return u.body();
}

TEST(FrameTest, StuffsOnlyFlagAndEscape) {
  EXPECT_EQ(StuffFrame(std::string("\x08\x01", 2)), std::string("\x08\x01\x7e", 3));
  EXPECT_EQ(StuffFrame(std::string("\x7e\x7d\x00\x11\x13", 5)),
            std::string("\x7d\x5e\x7d\x5d\x00\x11\x13\x7e", 8));
}

TEST(FrameTest, UnstuffsAnyEscapedByte) {
  struct Case {
    std::string wire, body;
  } cases[] = {
      {std::string("\x7d\x5e\x7e", 3), "\x7e"},
      {std::string("\x7d\x5d\x7e", 3), "\x7d"},
      {std::string("\x7d\x41\x7e", 3), "a"},
      {std::string("\x7d\xe0\x7e", 3), std::string("\x00", 1)},
      {std::string("\x7d\x7d\x5e\x7e", 4), "\x7e"},
      {std::string("\x08\x01\x7d\x7e", 4), "\x08\x01"},  // end flag wins over the escape
  };
  for (const auto& c : cases) {
    bool ended;
    EXPECT_EQ(Unstuff(c.wire, &ended), c.body);
    EXPECT_TRUE(ended);
  }
}

TEST(FrameTest, RoundTripsEveryByteValue) {
  std::string body;
  // Every byte value appears once, so both 0x7D and 0x7E get escaped within the one body.
  for (int i = 0; i < 256; ++i) body.push_back(static_cast<char>(i));
  bool ended;
  EXPECT_EQ(Unstuff(StuffFrame(body), &ended), body);
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace vrnusb
