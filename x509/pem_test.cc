/*
 * Table tests for FirstPemBlock cover banners, CR LF lines, header lines, malformed or unclosed
 * blocks and label case, and a PemBlocks test shows that such blocks do not hide well-formed
 * blocks after them.
 */
#include "x509/pem.h"

#include <gtest/gtest.h>

namespace x509 {
namespace {

TEST(FirstPemBlockTest, FindsTheFirstWellFormedBlock) {
  struct Case {
    const char* name;
    std::string text;
    // Nullopt where no well-formed block exists; expected headers keep their line ends but not the
    // blank line that separates them from the body.
    std::optional<PemBlock> want;
  } cases[] = {
      {"nothing", "no block here\n", std::nullopt},
      {"empty", "", std::nullopt},
      {"plain", "-----BEGIN PUBLIC KEY-----\naGVsbG8=\n-----END PUBLIC KEY-----\n",
       PemBlock{"PUBLIC KEY", "", "hello"}},
      {"banner and trailer", "Using reader 0\n-----BEGIN X-----\naGk=\n-----END X-----\nbye",
       PemBlock{"X", "", "hi"}},
      {"CR LF lines, no final line end", "-----BEGIN X-----\r\naGVs\r\nbG8h\r\n-----END X-----",
       PemBlock{"X", "", "hello!"}},
      {"headers apart from the body",
       "-----BEGIN X-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: x\n\naGk=\n-----END X-----\n",
       PemBlock{"X", "Proc-Type: 4,ENCRYPTED\nDEK-Info: x\n", "hi"}},
      {"first of two",
       "-----BEGIN A-----\nYQ==\n-----END A-----\n-----BEGIN B-----\nYg==\n"
       "-----END B-----\n",
       PemBlock{"A", "", "a"}},
      {"malformed first is passed over",
       "-----BEGIN A-----\n!!!\n-----END A-----\n-----BEGIN B-----\nYg==\n-----END B-----\n",
       PemBlock{"B", "", "b"}},
      {"BEGIN inside a line is no block", "x-----BEGIN A-----\nYQ==\n-----END A-----\n",
       std::nullopt},
      {"END of another type", "-----BEGIN A-----\nYQ==\n-----END B-----\n", std::nullopt},
      {"no END", "-----BEGIN A-----\nYQ==\n", std::nullopt},
      {"bad padding", "-----BEGIN A-----\nYQ=\n-----END A-----\n", std::nullopt},
      {"lower-case type kept", "-----BEGIN public key-----\nYQ==\n-----END public key-----\n",
       PemBlock{"public key", "", "a"}},
  };
  for (const Case& c : cases) {
    std::optional<PemBlock> got = FirstPemBlock(c.text);
    // ASSERT ends the test on a mismatch, so the dereferences below never reach an empty optional.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->type, c.want->type) << c.name;
    EXPECT_EQ(got->headers, c.want->headers) << c.name;
    EXPECT_EQ(got->bytes, c.want->bytes) << c.name;
  }
}

TEST(PemBlocksTest, GivesEveryWellFormedBlockInOrder) {
  // OPEN never gets an END line and B's body "!!!" is not Base64; neither yields a block, while A
  // before them and C after them still do.
  const std::string text =
      "-----BEGIN A-----\nYQ==\n-----END A-----\n"
      "between\n"
      "-----BEGIN OPEN-----\nYQ==\n"  // never closed
      "-----BEGIN B-----\n!!!\n-----END B-----\n"
      "-----BEGIN C-----\nYw==\n-----END C-----\n";
  std::vector<std::string> types;
  // Joining type and bytes lets one comparison check order, labels and decoded content together.
  for (const PemBlock& block : PemBlocks(text)) types.push_back(block.type + ":" + block.bytes);
  EXPECT_EQ(types, (std::vector<std::string>{"A:a", "C:c"}));
}

}  // namespace
}  // namespace x509
