/*
 * Checks JSON syntax one byte at a time and decodes JSON string literals. Step dispatches on
 * state_ to the handler for that state. Handlers move state_, push and pop stack_ entries for each
 * open object or array, and report through Op. The top of stack_ records whether an object awaits
 * a key or a value, or an array awaits an element, and EndValue uses it to decide which byte may
 * follow a finished value. ValidateJSON feeds a whole text and then one blank, because a top-level
 * scalar only ends on the byte after it. UnquoteJSON, with AppendEscape and Escape4, turns a
 * literal the scanner accepted into its UTF-8 text.
 */
#include "vrnpb/json_scan.h"

#include "unicode/quote.h"
#include "unicode/utf8.h"

namespace vrnpb {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Returns 0 to 15 for a hex digit of either case and -1 otherwise; callers treat any negative
// result as not hex.
int HexValue(unsigned char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of the \uXXXX escape at the start of s, or -1 when there is none.
long Escape4(std::string_view s) {
  if (s.size() < 6 || s[0] != '\\' || s[1] != 'u') return -1;
  long v = 0;
  for (int i = 2; i < 6; ++i) {
    int h = HexValue(s[i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

bool IsSurrogate(long r) { return r >= 0xD800 && r < 0xE000; }

// Appends the character of the escape at text[i] and returns the index
// after it.
std::size_t AppendEscape(std::string_view text, std::size_t i, std::string* out) {
  // text[i] is the backslash, so text[i + 1] is the escape letter, and every short escape consumes
  // two bytes.
  char e = text[i + 1];
  switch (e) {
    case 'b':
      out->push_back('\b');
      return i + 2;
    case 'f':
      out->push_back('\f');
      return i + 2;
    case 'n':
      out->push_back('\n');
      return i + 2;
    case 'r':
      out->push_back('\r');
      return i + 2;
    case 't':
      out->push_back('\t');
      return i + 2;
    case 'u':
      break;
    default:
      out->push_back(e);
      return i + 2;  // '"', '\\' or '/'
  }
  long r = Escape4(text.substr(i));
  i += 6;
  if (r < 0) r = vrn::kReplacementChar;
  if (IsSurrogate(r)) {
    // Only a high surrogate (D800 to DBFF) looks for a following low one. A lone low surrogate
    // gets -1 here and becomes U+FFFD.
    long low = r < 0xDC00 ? Escape4(text.substr(i)) : -1;
    if (low >= 0xDC00 && low < 0xE000) {
      r = 0x10000 + ((r - 0xD800) << 10) + (low - 0xDC00);
      i += 6;
    } else {
      r = vrn::kReplacementChar;
    }
  }
  vrn::AppendRune(out, static_cast<char32_t>(r));
  return i;
}

}  // namespace

// Each state has its own handler. The eight number states fall to default, where Number switches
// on state_ again. Once in kError, every byte gives kError and error() is left as it was.
JSONScanner::Op JSONScanner::Step(unsigned char c) {
  switch (state_) {
    case State::kBeginValueOrEmpty:
      return BeginValueOrEmpty(c);
    case State::kBeginValue:
      return BeginValue(c);
    case State::kBeginStringOrEmpty:
      return BeginStringOrEmpty(c);
    case State::kBeginString:
      return BeginString(c);
    case State::kEndValue:
      return EndValue(c);
    case State::kEndTop:
      return EndTop(c);
    case State::kInString:
      return InString(c);
    case State::kInStringEsc:
      return InStringEsc(c);
    case State::kInStringEscU:
      return HexDigit(c, State::kInStringEscU1);
    case State::kInStringEscU1:
      return HexDigit(c, State::kInStringEscU12);
    case State::kInStringEscU12:
      return HexDigit(c, State::kInStringEscU123);
    case State::kInStringEscU123:
      return HexDigit(c, State::kInString);
    case State::kT:
      return Literal(c, 'r', State::kTr, "true");
    case State::kTr:
      return Literal(c, 'u', State::kTru, "true");
    case State::kTru:
      return Literal(c, 'e', State::kEndValue, "true");
    case State::kF:
      return Literal(c, 'a', State::kFa, "false");
    case State::kFa:
      return Literal(c, 'l', State::kFal, "false");
    case State::kFal:
      return Literal(c, 's', State::kFals, "false");
    case State::kFals:
      return Literal(c, 'e', State::kEndValue, "false");
    case State::kN:
      return Literal(c, 'u', State::kNu, "null");
    case State::kNu:
      return Literal(c, 'l', State::kNul, "null");
    case State::kNul:
      return Literal(c, 'l', State::kEndValue, "null");
    case State::kError:
      return Op::kError;
    default:
      return Number(c);
  }
}

// Starts a value from its first byte. Containers push a context, and other kinds pick the state
// that checks their remaining bytes. '0' gets its own state so that no digit may follow a leading
// zero; 1 to 9 go to kOne.
JSONScanner::Op JSONScanner::BeginValue(unsigned char c) {
  if (IsJSONSpace(c)) return Op::kContinue;
  switch (c) {
    case '{':
      stack_.push_back(Context::kObjectKey);
      state_ = State::kBeginStringOrEmpty;
      return Op::kContinue;
    case '[':
      stack_.push_back(Context::kArrayValue);
      state_ = State::kBeginValueOrEmpty;
      return Op::kContinue;
    case '"':
      state_ = State::kInString;
      return Op::kContinue;
    case '-':
      state_ = State::kNeg;
      return Op::kContinue;
    case '0':
      state_ = State::kZero;
      return Op::kContinue;
    case 't':
      state_ = State::kT;
      return Op::kContinue;
    case 'f':
      state_ = State::kF;
      return Op::kContinue;
    case 'n':
      state_ = State::kN;
      return Op::kContinue;
  }
  if (IsDigit(c)) {
    state_ = State::kOne;
    return Op::kContinue;
  }
  return Fail(c, "looking for beginning of value");
}

JSONScanner::Op JSONScanner::BeginValueOrEmpty(unsigned char c) {
  if (IsJSONSpace(c)) return Op::kContinue;
  // An immediate ']' closes the empty array, because EndValue sees kArrayValue on top and pops it.
  if (c == ']') return EndValue(c);
  return BeginValue(c);
}

JSONScanner::Op JSONScanner::BeginStringOrEmpty(unsigned char c) {
  if (IsJSONSpace(c)) return Op::kContinue;
  if (c == '}') {
    // Marks the empty object as if a value had been read, so EndValue's kObjectValue case accepts
    // '}' and pops.
    stack_.back() = Context::kObjectValue;
    return EndValue(c);
  }
  return BeginString(c);
}

JSONScanner::Op JSONScanner::BeginString(unsigned char c) {
  if (IsJSONSpace(c)) return Op::kContinue;
  if (c == '"') {
    state_ = State::kInString;
    return Op::kContinue;
  }
  return Fail(c, "looking for beginning of object key string");
}

JSONScanner::Op JSONScanner::EndValue(unsigned char c) {
  // A value finished with no container open is the top-level value. The byte that ended it (for a
  // number, the byte after it) is then judged by EndTop.
  if (stack_.empty()) {
    state_ = State::kEndTop;
    ended_ = true;
    return EndTop(c);
  }
  // Staying in kEndValue lets white space pass between a value and its ',', ':' or closing byte.
  state_ = State::kEndValue;
  if (IsJSONSpace(c)) return Op::kContinue;
  switch (stack_.back()) {
    case Context::kObjectKey:
      if (c != ':') return Fail(c, "after object key");
      stack_.back() = Context::kObjectValue;
      state_ = State::kBeginValue;
      return Op::kContinue;
    case Context::kObjectValue:
      if (c == '}') return PopContext();
      if (c != ',') return Fail(c, "after object key:value pair");
      stack_.back() = Context::kObjectKey;
      state_ = State::kBeginString;
      return Op::kContinue;
    case Context::kArrayValue:
      if (c == ']') return PopContext();
      if (c != ',') return Fail(c, "after array element");
      state_ = State::kBeginValue;
      return Op::kContinue;
  }
  return Op::kError;
}

JSONScanner::Op JSONScanner::EndTop(unsigned char c) {
  // A byte behind the value ends it; whether that byte is an error matters
  // only to a caller that wants nothing behind the value.
  if (!IsJSONSpace(c)) Fail(c, "after top-level value");
  return Op::kEnd;
}

// Closing the last container ends the document. Otherwise the closed container is a finished value
// inside the enclosing one.
JSONScanner::Op JSONScanner::PopContext() {
  stack_.pop_back();
  if (stack_.empty()) {
    state_ = State::kEndTop;
    ended_ = true;
  } else {
    state_ = State::kEndValue;
  }
  return Op::kEndContainer;
}

JSONScanner::Op JSONScanner::InString(unsigned char c) {
  if (c == '"') {
    state_ = State::kEndValue;
    return Op::kContinue;
  }
  if (c == '\\') {
    state_ = State::kInStringEsc;
    return Op::kContinue;
  }
  // Raw control bytes must be escaped. Bytes of 0x80 and above pass unchecked, so UTF-8 validity
  // is not judged here.
  if (c < 0x20) return Fail(c, "in string literal");
  return Op::kContinue;
}

JSONScanner::Op JSONScanner::InStringEsc(unsigned char c) {
  switch (c) {
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
    case '\\':
    case '/':
    case '"':
      state_ = State::kInString;
      return Op::kContinue;
    case 'u':
      state_ = State::kInStringEscU;
      return Op::kContinue;
  }
  return Fail(c, "in string escape code");
}

JSONScanner::Op JSONScanner::HexDigit(unsigned char c, State next) {
  // Step calls this four times in a row, each time naming the next state, so the fourth digit
  // returns to kInString.
  if (HexValue(c) < 0) return Fail(c, "in \\u hexadecimal character escape");
  state_ = next;
  return Op::kContinue;
}

// For example, -0.5e+3 runs through kNeg, kZero, kDot, kDot0, kE, kESign and kE0. A number has no
// closing byte, so the first byte that fits no state ends it through EndValue, which also judges
// that byte.
JSONScanner::Op JSONScanner::Number(unsigned char c) {
  switch (state_) {
    case State::kNeg:
      if (c == '0') return state_ = State::kZero, Op::kContinue;
      if (IsDigit(c)) return state_ = State::kOne, Op::kContinue;
      return Fail(c, "in numeric literal");
    case State::kOne:
      if (IsDigit(c)) return Op::kContinue;
      // A digit run that stops takes the same exits as a lone zero: a fraction, an exponent or the
      // end of the value.
      [[fallthrough]];
    case State::kZero:
      if (c == '.') return state_ = State::kDot, Op::kContinue;
      if (c == 'e' || c == 'E') return state_ = State::kE, Op::kContinue;
      return EndValue(c);
    case State::kDot:
      if (IsDigit(c)) return state_ = State::kDot0, Op::kContinue;
      return Fail(c, "after decimal point in numeric literal");
    case State::kDot0:
      if (IsDigit(c)) return Op::kContinue;
      if (c == 'e' || c == 'E') return state_ = State::kE, Op::kContinue;
      return EndValue(c);
    case State::kE:
      if (c == '+' || c == '-') return state_ = State::kESign, Op::kContinue;
      // With no sign, the byte right after 'e' must already be a digit.
      [[fallthrough]];
    case State::kESign:
      if (IsDigit(c)) return state_ = State::kE0, Op::kContinue;
      return Fail(c, "in exponent of numeric literal");
    case State::kE0:
      if (IsDigit(c)) return Op::kContinue;
      return EndValue(c);
    default:
      return Op::kError;
  }
}

// want is the single byte expected at this point of true, false or null; literal only names the
// word in the error text.
JSONScanner::Op JSONScanner::Literal(unsigned char c, char want, State next, const char* literal) {
  if (c == static_cast<unsigned char>(want)) {
    state_ = next;
    return Op::kContinue;
  }
  return Fail(c, std::string("in literal ") + literal + " (expecting '" + want + "')");
}

// Records the message and moves to kError. Later Steps in kError never call Fail, so the first
// message is the one kept.
JSONScanner::Op JSONScanner::Fail(unsigned char c, std::string_view where) {
  error_ = "invalid character " + vrn::QuoteByteAsChar(c) + " ";
  error_.append(where);
  state_ = State::kError;
  return Op::kError;
}

vrn::Error ValidateJSON(std::string_view text) {
  JSONScanner scan;
  // kEnd does not stop the loop. Blanks behind the value keep giving kEnd, while a non-blank byte
  // sets error() and moves to kError, so the next byte stops the loop.
  for (char c : text) {
    if (scan.Step(static_cast<unsigned char>(c)) == JSONScanner::Op::kError) break;
  }
  // The final blank completes a top-level scalar whose last byte only left state_ in kEndValue or
  // a number state. For "12" it takes kOne through EndValue to kEndTop. For "[1" or an empty text,
  // nothing ends and the end-of-input error follows.
  if (scan.error().empty() && !scan.ended()) scan.Step(' ');
  if (!scan.error().empty()) return vrn::Error::New(scan.error());
  if (!scan.ended()) return vrn::Error::New("unexpected end of JSON input");
  return {};
}

std::string UnquoteJSON(std::string_view text, std::size_t* consumed) {
  std::string out;
  // i starts at 1 to skip the opening quote. For "ab"x the loop stops after the closing quote with
  // out = ab and *consumed = 4.
  std::size_t i = 1;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') {
      ++i;
      break;
    }
    if (c == '\\') {
      i = AppendEscape(text, i, &out);
      continue;
    }
    // Copies each well-formed UTF-8 sequence whole and writes U+FFFD for one that is not, moving
    // on by the size the decoder reports.
    vrn::DecodedRune d = vrn::DecodeRune(text.substr(i));
    if (d.valid) {
      out.append(text.substr(i, d.size));
    } else {
      vrn::AppendRune(&out, vrn::kReplacementChar);
    }
    i += d.size;
  }
  if (consumed) *consumed = i;
  return out;
}

}  // namespace vrnpb
