// The JSON syntax check shared by the configuration reader and the
// enumerations' JSON reading: a byte-at-a-time state machine over the grammar
// of RFC 8259 whose failures carry fixed texts ("invalid character 'x'
// looking for beginning of value"), which users and scripts see.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace vrnpb {

class JSONScanner {
 public:
  enum class Op {
    kContinue,      // the byte belongs to the value
    kEndContainer,  // the byte closed an object or an array
    kEnd,           // the top-level value ended before this byte
    kError,         // a syntax error; see error()
  };

  // Takes the next byte. Once the value has ended, white space gives kEnd, and
  // so does the first other byte, which also sets error() ("... after
  // top-level value"). After an error every byte gives kError.
  Op Step(unsigned char c);

  // True once the top-level value is complete.
  bool ended() const { return ended_; }
  const std::string& error() const { return error_; }

 private:
  enum class State {
    kBeginValueOrEmpty,
    kBeginValue,
    kBeginStringOrEmpty,
    kBeginString,
    kEndValue,
    kEndTop,
    kInString,
    kInStringEsc,
    kInStringEscU,
    kInStringEscU1,
    kInStringEscU12,
    kInStringEscU123,
    kNeg,
    kOne,
    kZero,
    kDot,
    kDot0,
    kE,
    kESign,
    kE0,
    kT,
    kTr,
    kTru,
    kF,
    kFa,
    kFal,
    kFals,
    kN,
    kNu,
    kNul,
    kError,
  };
  enum class Context { kObjectKey, kObjectValue, kArrayValue };

  Op BeginValue(unsigned char c);
  Op BeginValueOrEmpty(unsigned char c);
  Op BeginStringOrEmpty(unsigned char c);
  Op BeginString(unsigned char c);
  Op EndValue(unsigned char c);
  Op EndTop(unsigned char c);
  Op InString(unsigned char c);
  Op InStringEsc(unsigned char c);
  Op HexDigit(unsigned char c, State next);
  Op Number(unsigned char c);
  Op Literal(unsigned char c, char want, State next, const char* literal);
  Op PopContext();
  Op Fail(unsigned char c, std::string_view where);

  State state_ = State::kBeginValue;
  std::vector<Context> stack_;
  bool ended_ = false;
  std::string error_;
};

// Checks that text holds exactly one JSON value, with optional white space
// around it. Fails with a syntax error text, or "unexpected end of JSON input".
vrn::Error ValidateJSON(std::string_view text);

// Decodes the JSON string literal at the start of text, which the scanner has
// accepted: escapes resolved, a surrogate pair of \u escapes joined, and a
// lone surrogate escape and every byte that is not well-formed UTF-8 replaced
// by U+FFFD. Stores the number of bytes of the literal, quotes included, in
// *consumed when it is not null.
std::string UnquoteJSON(std::string_view text, std::size_t* consumed = nullptr);

// JSON's white space: blank, tab, CR and LF, nothing else.
constexpr bool IsJSONSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace vrnpb
