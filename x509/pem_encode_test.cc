/*
 * Checks EncodePem's line splitting, padding and empty content against expected strings built by
 * hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "x509/pem.h"

namespace x509 {
namespace {

TEST(EncodePemTest, WritesLinesOf64CharactersAndAShorterLast) {
  // 300 bytes: 400 characters, six full lines and one of 16.
  std::string content(300, '\xff');
  // Each three 0xff bytes encode as "////", so a full line is 64 slashes; 300 = 6 × 48 + 12, and
  // 12 bytes give 16 characters.
  std::string full(64, '/');
  std::string expected = "-----BEGIN CERTIFICATE-----\n";
  for (int i = 0; i < 6; ++i) expected += full + "\n";
  expected += "////////////////\n-----END CERTIFICATE-----\n";
  EXPECT_EQ(EncodePem("CERTIFICATE", content), expected);
}

TEST(EncodePemTest, PadsTheLastGroupAndWritesNoContentLineForNothing) {
  EXPECT_EQ(EncodePem("CERTIFICATE", "Man a"),
            "-----BEGIN CERTIFICATE-----\nTWFuIGE=\n-----END CERTIFICATE-----\n");
  // 48 zero bytes fill exactly one line of 'A's, with no padding and no empty line after it.
  EXPECT_EQ(EncodePem("X", std::string(48, '\0')),
            "-----BEGIN X-----\n" + std::string(64, 'A') + "\n-----END X-----\n");
  EXPECT_EQ(EncodePem("X", ""), "-----BEGIN X-----\n-----END X-----\n");
}

}  // namespace
}  // namespace x509
