#include "vrnpb/json_read.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "unicode/utf8.h"
#include "vrnpb/json_scan.h"

namespace vrnpb {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

constexpr std::size_t kReadChunk = 4096;

// Takes bytes from in until the first JSON value is complete and returns them
// (with the white space before the value). Syntax errors are found here,
// before anything is stored.
vrn::Result<std::string> ReadFirstValue(vrn::Reader& in) {
  std::string buf;
  JSONScanner scan;
  std::size_t pos = 0;
  char chunk[kReadChunk];
  for (;;) {
    for (; pos < buf.size(); ++pos) {
      switch (scan.Step(static_cast<unsigned char>(buf[pos]))) {
        case JSONScanner::Op::kEnd:  // the byte at pos is behind the value
          buf.resize(pos);
          return {std::move(buf), {}};
        case JSONScanner::Op::kEndContainer:
          if (!scan.ended()) break;
          buf.resize(pos + 1);
          return {std::move(buf), {}};
        case JSONScanner::Op::kError:
          return {{}, vrn::Error::New(scan.error())};
        case JSONScanner::Op::kContinue:
          break;
      }
    }
    auto [n, err] = in.Read(chunk, sizeof chunk);
    if (err) return {{}, err};
    if (n == 0) {
      // A number or literal at the top ends with the stream.
      if (scan.Step(' ') == JSONScanner::Op::kEnd) return {std::move(buf), {}};
      bool started = std::any_of(buf.begin(), buf.end(), [](char c) { return !IsJSONSpace(c); });
      return {{}, vrn::Error::New(started ? "unexpected EOF" : "EOF")};
    }
    buf.append(chunk, n);
  }
}

// A character of a member name as it compares with a field name: ASCII
// letters in lower case, and the two non-ASCII characters whose simple case
// folding reaches an ASCII letter, KELVIN SIGN (k) and LATIN SMALL LETTER
// LONG S (s).
char32_t Fold(char32_t r) {
  if (r >= 'A' && r <= 'Z') return r - 'A' + 'a';
  if (r == 0x212A) return 'k';
  if (r == 0x017F) return 's';
  return r;
}

bool EqualFold(std::string_view key, std::string_view name) {
  while (!key.empty() && !name.empty()) {
    vrn::DecodedRune d = vrn::DecodeRune(key);
    if (Fold(d.rune) != Fold(static_cast<unsigned char>(name[0]))) return false;
    key.remove_prefix(d.size);
    name.remove_prefix(1);
  }
  return key.empty() && name.empty();
}

// The exact name first, else the first field in number order whose name
// equals the key without regard to letter case.
const FieldDescriptor* FindField(const Descriptor* d, std::string_view key) {
  const FieldDescriptor* folded = nullptr;
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    if (f->name() == key) return f;
    if (EqualFold(key, f->name()) && (!folded || f->number() < folded->number())) folded = f;
  }
  return folded;
}

bool ParseUint32(std::string_view text, std::uint32_t* v) {
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n > UINT32_MAX) return false;
  *v = static_cast<std::uint32_t>(n);
  return true;
}

// The type a value was meant for, spelled as the schema spells it: a list of
// texts is "repeated string", one of its elements "string".
std::string TypeName(const FieldDescriptor* f, bool element) {
  std::string base;
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_MESSAGE:
      base = f->message_type()->full_name();
      break;
    case FieldDescriptor::CPPTYPE_STRING:
      base = "string";
      break;
    default:
      base = f->cpp_type_name();
      break;
  }
  return f->is_repeated() && !element ? "repeated " + base : base;
}

// Stores one already checked JSON value into a message, walking the text
// with a cursor. Nesting is bounded by the schema: a container where the
// schema has none is a mismatch, and skipped values are passed over without
// recursion.
class ValueDecoder {
 public:
  explicit ValueDecoder(std::string_view text) : s_(text) {}

  vrn::Error DecodeTop(Message* msg) {
    Kind k = PeekKind();
    if (k == Kind::kNull) return {};
    if (k != Kind::kObject) {
      return vrn::Error::New("json: cannot unmarshal " + KindName(k) + " into value of type " +
                             msg->GetDescriptor()->full_name());
    }
    return DecodeObject(msg);
  }

 private:
  enum class Kind { kObject, kArray, kString, kNumber, kBool, kNull };

  static std::string KindName(Kind k) {
    switch (k) {
      case Kind::kObject:
        return "object";
      case Kind::kArray:
        return "array";
      case Kind::kString:
        return "string";
      case Kind::kBool:
        return "bool";
      case Kind::kNull:
        return "null";
      case Kind::kNumber:
        break;
    }
    return "number";
  }

  void SkipSpace() {
    while (pos_ < s_.size() && IsJSONSpace(s_[pos_])) ++pos_;
  }

  Kind PeekKind() {
    SkipSpace();
    switch (s_[pos_]) {
      case '{':
        return Kind::kObject;
      case '[':
        return Kind::kArray;
      case '"':
        return Kind::kString;
      case 't':
      case 'f':
        return Kind::kBool;
      case 'n':
        return Kind::kNull;
    }
    return Kind::kNumber;
  }

  // Reads the punctuation byte at the cursor, after white space.
  char Next() {
    SkipSpace();
    return s_[pos_++];
  }

  std::string ReadString() {
    SkipSpace();
    std::size_t used = 0;
    std::string v = UnquoteJSON(s_.substr(pos_), &used);
    pos_ += used;
    return v;
  }

  // A number, true, false or null.
  std::string_view ReadLiteral() {
    SkipSpace();
    std::size_t start = pos_;
    auto in_literal = [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == 'E' || c == '+' || c == '-' ||
             c == '.';
    };
    while (pos_ < s_.size() && in_literal(s_[pos_])) ++pos_;
    return s_.substr(start, pos_ - start);
  }

  void SkipValue() {
    int depth = 0;
    do {
      SkipSpace();
      switch (s_[pos_]) {
        case '"':
          ReadString();
          break;
        case '{':
        case '[':
          ++depth, ++pos_;
          break;
        case '}':
        case ']':
          --depth, ++pos_;
          break;
        case ',':
        case ':':
          ++pos_;
          break;
        default:
          ReadLiteral();
          break;
      }
    } while (depth > 0);
  }

  vrn::Error Mismatch(const std::string& found, const Message& msg, const std::string& type) {
    std::string path;
    for (std::string_view name : path_) (path += '.') += name;
    return vrn::Error::New("json: cannot unmarshal " + found + " into field " +
                           msg.GetDescriptor()->name() + path + " of type " + type);
  }

  vrn::Error DecodeObject(Message* msg) {
    Next();  // '{'
    SkipSpace();
    if (s_[pos_] == '}') {
      ++pos_;
      return {};
    }
    for (;;) {
      std::string key = ReadString();
      Next();  // ':'
      const FieldDescriptor* f = FindField(msg->GetDescriptor(), key);
      if (f) {
        path_.push_back(f->name());
        vrn::Error err = DecodeField(msg, f);
        path_.pop_back();
        if (err) return err;
      } else {
        SkipValue();
      }
      if (Next() == '}') return {};
    }
  }

  vrn::Error DecodeField(Message* msg, const FieldDescriptor* f) {
    const auto* r = msg->GetReflection();
    Kind k = PeekKind();
    if (k == Kind::kNull) {
      ReadLiteral();
      r->ClearField(msg, f);
      return {};
    }
    if (f->is_repeated()) return DecodeList(msg, f, k);
    switch (f->cpp_type()) {
      case FieldDescriptor::CPPTYPE_MESSAGE:
        if (k != Kind::kObject) break;
        return DecodeObject(r->MutableMessage(msg, f));
      case FieldDescriptor::CPPTYPE_STRING:
        if (k != Kind::kString) break;
        r->SetString(msg, f, ReadString());
        return {};
      case FieldDescriptor::CPPTYPE_UINT32: {
        if (k != Kind::kNumber) break;
        std::string_view number = ReadLiteral();
        std::uint32_t v;
        if (!ParseUint32(number, &v)) {
          return Mismatch("number " + std::string(number), *msg, TypeName(f, false));
        }
        r->SetUInt32(msg, f, v);
        return {};
      }
      case FieldDescriptor::CPPTYPE_BOOL:
        if (k != Kind::kBool) break;
        r->SetBool(msg, f, ReadLiteral() == "true");
        return {};
      default:
        break;
    }
    return Mismatch(KindName(k), *msg, TypeName(f, false));
  }

  // A list of texts; any other list kind does not occur in the schema.
  vrn::Error DecodeList(Message* msg, const FieldDescriptor* f, Kind k) {
    if (k != Kind::kArray || f->cpp_type() != FieldDescriptor::CPPTYPE_STRING) {
      return Mismatch(KindName(k), *msg, TypeName(f, false));
    }
    Next();  // '['
    std::vector<std::string> items;
    SkipSpace();
    if (s_[pos_] == ']') {
      ++pos_;
    } else {
      do {
        Kind element = PeekKind();
        if (element == Kind::kString) {
          items.push_back(ReadString());
        } else if (element == Kind::kNull) {
          ReadLiteral();
          items.emplace_back();
        } else {
          return Mismatch(KindName(element), *msg, TypeName(f, true));
        }
      } while (Next() == ',');
    }
    const auto* r = msg->GetReflection();
    r->ClearField(msg, f);
    for (std::string& item : items) r->AddString(msg, f, std::move(item));
    return {};
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::vector<std::string_view> path_;  // schema names of the members, from the root
};

}  // namespace

vrn::Error readConfigJSON(vrn::Reader& in, CONFIG* config) {
  auto [text, err] = ReadFirstValue(in);
  if (err) return err;
  return ValueDecoder(text).DecodeTop(config);
}

}  // namespace vrnpb
