// The quoting rules of the program's messages and renderings, one function
// per rule. Each reads its text as UTF-8: a byte that begins no well-formed
// sequence is written as \x and two hex digits, printable characters
// (unicode/classes.h) stay as they are, and every other character is escaped.
#pragma once

#include <string>
#include <string_view>

namespace vrn {

// A quoted string literal, as messages quote a name or a path: between double
// quotes, '"' and '\' behind a backslash, \a \b \f \n \r \t \v, other
// characters below U+0020 and DEL as \x.., any other character that is not
// printable as \u.... up to U+FFFF and \U........ above.
std::string QuoteLiteral(std::string_view s);

// The text rendering's quoting of the bytes of an unknown length-delimited
// field: as QuoteLiteral, except that DEL is written \u007f.
std::string QuoteUnknownValue(std::string_view s);

// Between backquotes when the text can stand there unchanged (valid UTF-8, no
// backquote, no control character but TAB, no byte-order mark), else as
// QuoteLiteral.
std::string BackquoteOrQuote(std::string_view s);

// One byte as the JSON reader's syntax errors show it: taken as the character
// U+0000..U+00FF and written between single quotes by the rules of
// QuoteLiteral, with '\'' escaped instead of '"'.
std::string QuoteByteAsChar(unsigned char c);

}  // namespace vrn
