/*
 * Table tests for StatedYear feed UTCTime and GeneralizedTime text built directly as ASN1 strings.
 * They cover zone forms, digit counts, fractions, field ranges, leap days and a type that is not a
 * time.
 */
#include "x509/validity.h"

#include <gtest/gtest.h>

#include <string>

namespace x509 {
namespace {

// A readable name for the expected result of a time that StatedYear refuses.
constexpr std::optional<std::uint32_t> kRefused = std::nullopt;

// Builds an ASN1 string of the given type holding text exactly as written, so malformed contents
// reach StatedYear without prior checks.
std::optional<std::uint32_t> YearOf(int type, const std::string& text) {
  ASN1_STRING* time = ASN1_STRING_type_new(type);
  ASN1_STRING_set(time, text.data(), static_cast<int>(text.size()));
  std::optional<std::uint32_t> year = StatedYear(*time);
  ASN1_STRING_free(time);
  return year;
}

// The corners of the syntax; certificates with ordinary and malformed times
// are in the client's tests.
TEST(StatedYearTest, ReadsTheYearOfAWellFormedTimeOnly) {
  constexpr int kUtc = V_ASN1_UTCTIME, kGen = V_ASN1_GENERALIZEDTIME;
  struct {
    int type;
    std::string text;
    // For example, UTCTime "1712312359Z" gives 2017 because 17 is below 50, and GeneralizedTime
    // "24000229000000Z" is accepted because 2400 is divisible by 400, while February 29 of 1900
    // and 2100 is refused.
    std::optional<std::uint32_t> year;
  } cases[] = {
      {kUtc, "1712312359Z", 2017},
      {kUtc, "1712312359+2359", 2017},
      {kUtc, "1712312359-0000", 2017},
      {kUtc, "1712312359+2400", kRefused},
      {kUtc, "1712312359+0060", kRefused},
      {kUtc, "1712312359-05", kRefused},
      {kUtc, "1712312359+05001", kRefused},
      {kUtc, "171231235959", kRefused},
      {kUtc, "171231235959z", kRefused},
      {kUtc, "171231235959ZZ", kRefused},
      {kUtc, "171231235959.5Z", kRefused},
      {kUtc, "17123123595Z", kRefused},
      {kUtc, "1712312359595Z", kRefused},
      {kUtc, "171231235960Z", kRefused},
      {kUtc, "171231236000Z", kRefused},
      {kUtc, "170431000000Z", kRefused},
      {kUtc, "170100000000Z", kRefused},
      {kUtc, "170001000000Z", kRefused},
      {kUtc, "-71231235959Z", kRefused},
      {kUtc, std::string("171231235959Z\0", 14), kRefused},
      {kGen, "2017123123Z", 2017},
      {kGen, "201712312359+01", 2017},
      {kGen, "20171231235959,25+0130", 2017},
      {kGen, "99991231235959Z", 9999},
      {kGen, "20171231235959.Z", kRefused},
      {kGen, "201712312359.5Z", kRefused},
      {kGen, "20171231235959+1", kRefused},
      {kGen, "20171231235959+013", kRefused},
      {kGen, "20171231235959+24", kRefused},
      {kGen, "201712312Z", kRefused},
      {kGen, "19000229000000Z", kRefused},
      {kGen, "21000229000000Z", kRefused},
      {kGen, "24000229000000Z", 2400},
      {V_ASN1_OCTET_STRING, "20171231235959Z", kRefused},
  };
  // The type and text are streamed with each check so a failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(YearOf(c.type, c.text), c.year) << c.type << ' ' << c.text;
}

}  // namespace
}  // namespace x509
