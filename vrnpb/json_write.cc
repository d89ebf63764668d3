/*
 * Renders protobuf messages and the link-code record as one line of compact JSON each, then writes
 * that line. AppendObject walks a message's descriptor fields through reflection, and AppendField
 * skips absent fields, then writes the member name and value. AppendScalar reads string, uint32
 * and bool values, while nested messages recurse into AppendObject. Every piece goes into one
 * growing string, so AppendJSONMemberName can choose whether to add a comma by looking at the last
 * byte written. WriteLine adds the LF and hands the whole line to the writer at once.
 */
#include "vrnpb/json_write.h"

#include "unicode/utf8.h"

namespace vrnpb {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Bytes below 0x80 that are written as \u00XX besides the control bytes;
// '<', '>' and '&' are escaped so the line is safe to embed in HTML.
bool NeedsUnicodeEscape(unsigned char b) { return b < 0x20 || b == '<' || b == '>' || b == '&'; }

// Always writes four hex digits. Callers pass bytes below 0x20, '<', '>', '&', U+2028, U+2029 or
// the decoder's rune for a bad byte.
void AppendUnicodeEscape(std::string* out, char32_t v) {
  out->append("\\u");
  vrn::AppendHex(out, v, 4);
}

void AppendASCII(std::string* out, unsigned char b) {
  switch (b) {
    case '"':
      out->append("\\\"");
      return;
    case '\\':
      out->append("\\\\");
      return;
    case '\n':
      out->append("\\n");
      return;
    case '\r':
      out->append("\\r");
      return;
    case '\t':
      out->append("\\t");
      return;
  }
  if (NeedsUnicodeEscape(b)) {
    AppendUnicodeEscape(out, b);
  } else {
    out->push_back(static_cast<char>(b));
  }
}

// An index of -1 reads the singular value, and any index of 0 or more reads that list element.
void AppendScalar(std::string* out, const Message& m, const FieldDescriptor* f, int index) {
  const Reflection* r = m.GetReflection();
  bool repeated = index >= 0;
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_STRING:
      AppendJSONString(out, repeated ? r->GetRepeatedString(m, f, index) : r->GetString(m, f));
      return;
    case FieldDescriptor::CPPTYPE_UINT32:
      out->append(
          std::to_string(repeated ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f)));
      return;
    case FieldDescriptor::CPPTYPE_BOOL:
      out->append((repeated ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f)) ? "true"
                                                                                  : "false");
      return;
    default:
      return;  // no other kind occurs in the records written here
  }
}

void AppendObject(std::string* out, const Message& m);

void AppendField(std::string* out, const Message& m, const FieldDescriptor* f) {
  const Reflection* r = m.GetReflection();
  if (f->is_repeated()) {
    // A list with no elements is left out entirely. Otherwise its elements are separated with
    // commas by hand, since AppendJSONMemberName is not used inside the array.
    int n = r->FieldSize(m, f);
    if (n == 0) return;
    AppendJSONMemberName(out, f->name());
    out->push_back('[');
    for (int i = 0; i < n; ++i) {
      if (i > 0) out->push_back(',');
      AppendScalar(out, m, f, i);  // lists hold texts only
    }
    out->push_back(']');
    return;
  }
  // HasField decides, not the value, so a present zero or empty value is still written, as in
  // {"magicKey":0}.
  if (!r->HasField(m, f)) return;
  AppendJSONMemberName(out, f->name());
  if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
    AppendObject(out, r->GetMessage(m, f));
  } else {
    AppendScalar(out, m, f, -1);
  }
}

// Fields in number order; the schema declares them so.
void AppendObject(std::string* out, const Message& m) {
  out->push_back('{');
  const auto* d = m.GetDescriptor();
  for (int i = 0; i < d->field_count(); ++i) AppendField(out, m, d->field(i));
  out->push_back('}');
}

vrn::Error WriteLine(std::string line, vrn::Writer& out) {
  // Appending the LF before the single Write keeps the line and its end in one write call.
  line.push_back('\n');
  return out.Write(line);
}

vrn::Error WriteObjectLine(const Message& m, vrn::Writer& out) {
  std::string line;
  AppendObject(&line, m);
  return WriteLine(std::move(line), out);
}

}  // namespace

void AppendJSONString(std::string* out, std::string_view text) {
  out->push_back('"');
  while (!text.empty()) {
    auto b = static_cast<unsigned char>(text[0]);
    if (b < 0x80) {
      AppendASCII(out, b);
      text.remove_prefix(1);
      continue;
    }
    vrn::DecodedRune d = vrn::DecodeRune(text);
    if (!d.valid || d.rune == 0x2028 || d.rune == 0x2029) {
      AppendUnicodeEscape(out, d.rune);  // U+FFFD for a bad byte
    } else {
      out->append(text.substr(0, d.size));
    }
    text.remove_prefix(d.size);
  }
  out->push_back('"');
}

void AppendJSONMemberName(std::string* out, std::string_view name) {
  // An empty out, or one ending in '{', gets no comma. After a value or a nested '}' it does, so
  // {"a":1 followed by b gives {"a":1,"b":.
  if (!out->empty() && out->back() != '{') out->push_back(',');
  AppendJSONString(out, name);
  out->push_back(':');
}

vrn::Error writeJSON(const CONFIG& config, vrn::Writer& out) {
  return WriteObjectLine(config, out);
}

vrn::Error writeJSON(const STATUS& status, vrn::Writer& out) {
  return WriteObjectLine(status, out);
}

vrn::Error writeJSON(const LinkCodeRecord& record, vrn::Writer& out) {
  // Built by hand rather than through reflection, so all three members appear even when empty or
  // zero.
  std::string line = "{";
  AppendJSONMemberName(&line, "linkCode");
  AppendJSONString(&line, record.LinkCode);
  AppendJSONMemberName(&line, "expiration");
  line.append(std::to_string(record.Expiration));
  AppendJSONMemberName(&line, "serialNumber");
  AppendJSONString(&line, record.SerialNumber);
  line.push_back('}');
  return WriteLine(std::move(line), out);
}

}  // namespace vrnpb
