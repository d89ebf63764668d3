// The Unicode character classes that the program's text rules use, from the
// tables generated at build time out of the Unicode Character Database.
#pragma once

namespace vrn {

// Printable: the general categories L, M, N, P and S, and the blank U+0020.
// Controls, format characters, other separators, surrogates, private use,
// noncharacters and unassigned code points are not.
bool IsPrintable(char32_t r);

// The White_Space property: TAB, LF, VT, FF, CR, the blank, NEL, the no-break
// and other Unicode spaces, and the line and paragraph separators.
bool IsWhiteSpace(char32_t r);

}  // namespace vrn
