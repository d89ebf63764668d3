#include "unicode/classes.h"

#include <algorithm>
#include <iterator>

namespace vrn {
namespace {

struct CodeRange {
  char32_t first, last;
};

#include "unicode/tables.inc"

template <std::size_t N>
bool InRanges(const CodeRange (&ranges)[N], char32_t r) {
  // The first range that ends at or after r holds r if it also starts at or
  // before it.
  auto it = std::lower_bound(std::begin(ranges), std::end(ranges), r,
                             [](const CodeRange& range, char32_t v) { return range.last < v; });
  return it != std::end(ranges) && it->first <= r;
}

}  // namespace

bool IsPrintable(char32_t r) { return InRanges(kPrintableRanges, r); }

bool IsWhiteSpace(char32_t r) { return InRanges(kWhiteSpaceRanges, r); }

}  // namespace vrn
