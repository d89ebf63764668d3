#include "vrnpb/text.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "unicode/quote.h"
#include "vrnpb/enums.h"
#include "vrnpb/unknown_data.h"
#include "vrnpb/vrnpb.pb.h"
#include "vrnpb/wire.h"

namespace vrnpb {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

constexpr std::size_t kTextBufferSize = 4096;

// Where the rendering goes: a text in memory for the one-line form, or a
// writer behind a buffer for the full form. Keeps the depth and whether the
// next piece starts a line, which in the full form gets two blanks per level.
class TextPrinter {
 public:
  TextPrinter(bool compact, vrn::Writer* out) : compact_(compact), out_(out) {}

  bool compact() const { return compact_; }
  bool failed() const { return static_cast<bool>(err_); }
  void Indent() { ++depth_; }
  void Outdent() {
    if (depth_ > 0) --depth_;
  }

  // A piece of a line; it holds no line break.
  void Put(std::string_view piece) {
    if (!compact_ && at_line_start_) Emit(std::string(2 * depth_, ' '));
    at_line_start_ = false;
    Emit(piece);
  }

  void EndLine() {
    Emit(compact_ ? " " : "\n");
    at_line_start_ = true;
  }

  // Hands the rest of the buffer to the writer.
  vrn::Error Finish() {
    if (!err_ && out_ && !buf_.empty()) err_ = out_->Write(buf_);
    buf_.clear();
    return err_;
  }

  const std::string& text() const { return buf_; }

 private:
  void Emit(std::string_view bytes) {
    if (err_) return;
    if (!out_) {
      buf_.append(bytes);
      return;
    }
    while (!bytes.empty()) {
      std::size_t n = std::min(bytes.size(), kTextBufferSize - buf_.size());
      buf_.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
      if (buf_.size() < kTextBufferSize) continue;
      err_ = out_->Write(buf_);
      buf_.clear();
      if (err_) return;
    }
  }

  bool compact_;
  vrn::Writer* out_;
  std::string buf_;
  int depth_ = 0;
  bool at_line_start_ = true;
  vrn::Error err_;
};

// A text or bytes value, byte by byte: printable ASCII unchanged except '"'
// and '\', the three usual control escapes, and octal for every other byte.
std::string OctalQuoted(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    auto b = static_cast<unsigned char>(ch);
    switch (b) {
      case '\n':
        out.append("\\n");
        continue;
      case '\r':
        out.append("\\r");
        continue;
      case '\t':
        out.append("\\t");
        continue;
      case '"':
        out.append("\\\"");
        continue;
      case '\\':
        out.append("\\\\");
        continue;
    }
    if (b >= 0x20 && b <= 0x7E) {
      out.push_back(static_cast<char>(b));
    } else {
      out.push_back('\\');
      out.push_back(static_cast<char>('0' + (b >> 6)));
      out.push_back(static_cast<char>('0' + ((b >> 3) & 7)));
      out.push_back(static_cast<char>('0' + (b & 7)));
    }
  }
  out.push_back('"');
  return out;
}

// The generated classes hold the three enumeration fields as int32; these
// are the only int32 fields of the schema.
std::string EnumText(const FieldDescriptor* f, int32_t v) {
  if (f->containing_type() == USBFRAME::descriptor()) {
    if (f->number() == USBFRAME::kRequestMethodFieldNumber) {
      return String(static_cast<USBFRAME_RequestMethod>(v));
    }
    if (f->number() == USBFRAME::kResponseCodeFieldNumber) {
      return String(static_cast<USBFRAME_ResponseCode>(v));
    }
  }
  if (f->containing_type() == CMD::descriptor() && f->number() == CMD::kOperationFieldNumber) {
    return String(static_cast<CMD_Operation>(v));
  }
  return std::to_string(v);
}

std::string ScalarText(const Message& m, const FieldDescriptor* f, int index) {
  const auto* r = m.GetReflection();
  bool repeated = index >= 0;
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_STRING:
      return OctalQuoted(repeated ? r->GetRepeatedString(m, f, index) : r->GetString(m, f));
    case FieldDescriptor::CPPTYPE_UINT32:
      return std::to_string(repeated ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f));
    case FieldDescriptor::CPPTYPE_INT32:
      return EnumText(f, repeated ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f));
    case FieldDescriptor::CPPTYPE_BOOL:
      return (repeated ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f)) ? "true" : "false";
    default:
      return "";  // no other kind occurs in the schema
  }
}

// The value of an unknown field that is not a group marker, read from in: numbers
// in decimal as unsigned, bytes quoted like texts of unknown meaning.
vrn::Error UnknownValue(wire::Reader* in, int wire_type, std::string* text) {
  if (wire_type == wire::kLengthDelimited) {
    std::string_view bytes;
    if (vrn::Error err = in->LengthDelimited(&bytes)) return err;
    *text = vrn::QuoteUnknownValue(bytes);
    return {};
  }
  uint64_t number = 0;
  vrn::Error err = wire_type == wire::kVarint
                       ? in->Varint(&number)
                       : in->Fixed(wire_type == wire::kFixed64 ? 8 : 4, &number);
  if (err) return err;
  *text = std::to_string(number);
  return {};
}

class TextRenderer {
 public:
  explicit TextRenderer(TextPrinter* p) : p_(*p) {}

  void Fields(const Message& m) {
    const auto* d = m.GetDescriptor();
    const auto* r = m.GetReflection();
    for (int i = 0; i < d->field_count() && !p_.failed(); ++i) {
      const FieldDescriptor* f = d->field(i);
      if (f->is_repeated()) {
        for (int j = 0; j < r->FieldSize(m, f); ++j) FieldLine(m, f, j);
      } else if (r->HasField(m, f)) {
        FieldLine(m, f, -1);
      }
    }
    const std::string unknown = UnknownData(m);
    if (unknown.empty()) return;
    if (!p_.compact()) {
      p_.Put("/* " + std::to_string(unknown.size()) + " unknown bytes */");
      p_.EndLine();
    }
    UnknownFields(unknown);
  }

 private:
  void FieldLine(const Message& m, const FieldDescriptor* f, int index) {
    p_.Put(f->name());
    p_.Put(p_.compact() ? ":" : ": ");
    if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      const auto* r = m.GetReflection();
      p_.Put("<");
      if (!p_.compact()) p_.EndLine();
      p_.Indent();
      Fields(index >= 0 ? r->GetRepeatedMessage(m, f, index) : r->GetMessage(m, f));
      p_.Outdent();
      p_.Put(">");
    } else {
      p_.Put(ScalarText(m, f, index));
    }
    p_.EndLine();
  }

  // One line per field as its key gives it. A group start opens "N {" and
  // takes the fields up to its end marker one level deeper; the end marker
  // closes it with "}". The data comes from a successful decoding, so it is
  // well-formed; should it not be, the rendering of it stops.
  void UnknownFields(std::string_view data) {
    wire::Reader in(data);
    while (!in.AtEnd() && !p_.failed()) {
      wire::Key key;
      if (in.ReadKey(&key)) return;
      if (key.wire_type == wire::kEndGroup) {
        p_.Outdent();
        p_.Put("}");
      } else if (key.wire_type == wire::kStartGroup) {
        p_.Put(std::to_string(key.number) + " {");
        p_.Indent();
      } else {
        std::string value;
        if (UnknownValue(&in, key.wire_type, &value)) return;
        p_.Put(std::to_string(key.number) + (p_.compact() ? ":" : ": ") + value);
      }
      p_.EndLine();
    }
  }

  TextPrinter& p_;
};

}  // namespace

vrn::Error writeText(const Message& msg, vrn::Writer& out) {
  TextPrinter printer(/*compact=*/false, &out);
  TextRenderer(&printer).Fields(msg);
  return printer.Finish();
}

std::string String(const Message* m) {
  if (!m) return "<nil>";
  TextPrinter printer(/*compact=*/true, nullptr);
  TextRenderer(&printer).Fields(*m);
  return printer.text();
}

}  // namespace vrnpb
