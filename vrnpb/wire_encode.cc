/*
 * Encodes a message by reflection: AppendMessage writes the present fields in the order
 * FieldsByNumber gives, AppendField encodes one value or list element and recurses into
 * AppendMessage for nested messages, and each message's stored unknown data follows its known
 * fields.
 */
#include "vrnpb/wire_encode.h"

#include <cstdint>

#include "vrnpb/field_order.h"
#include "vrnpb/unknown_data.h"
#include "vrnpb/wire.h"

namespace vrnpb {
namespace {

namespace pb = google::protobuf;
using namespace wire;

// Declared ahead for the recursion through AppendField.
void AppendMessage(std::string* out, const pb::Message& m);

void AppendLengthDelimited(std::string* out, int number, std::string_view bytes) {
  AppendKey(out, number, kLengthDelimited);
  // The length comes before the bytes, so nested content must be complete before this call.
  AppendVarint(out, bytes.size());
  out->append(bytes);
}

// One element of a list (index >= 0) or a singular field (index -1). The
// wire schema holds enumeration fields as int32, and no kind other than these.
void AppendField(std::string* out, const pb::Message& m, const pb::FieldDescriptor* f, int index) {
  const pb::Reflection* r = m.GetReflection();
  const bool repeated = index >= 0;
  const int number = f->number();
  switch (f->cpp_type()) {
    case pb::FieldDescriptor::CPPTYPE_INT32: {
      int32_t v = repeated ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f);
      AppendKey(out, number, kVarint);
      // So a negative value such as -1 takes ten bytes.
      AppendVarint(out, static_cast<uint64_t>(static_cast<int64_t>(v)));  // sign-extended
      return;
    }
    case pb::FieldDescriptor::CPPTYPE_UINT32:
      AppendKey(out, number, kVarint);
      AppendVarint(out, repeated ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f));
      return;
    case pb::FieldDescriptor::CPPTYPE_BOOL:
      AppendKey(out, number, kVarint);
      AppendVarint(out, (repeated ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f)) ? 1 : 0);
      return;
    case pb::FieldDescriptor::CPPTYPE_STRING: {
      // Storage that the reflection call may fill and return a reference into; it must outlive v.
      std::string scratch;
      const std::string& v = repeated ? r->GetRepeatedStringReference(m, f, index, &scratch)
                                      : r->GetStringReference(m, f, &scratch);
      AppendLengthDelimited(out, number, v);
      return;
    }
    case pb::FieldDescriptor::CPPTYPE_MESSAGE: {
      // Encoded into its own buffer first so that its length is known for the prefix.
      std::string nested;
      AppendMessage(&nested, repeated ? r->GetRepeatedMessage(m, f, index) : r->GetMessage(m, f));
      AppendLengthDelimited(out, number, nested);
      return;
    }
    default:
      return;
  }
}

void AppendMessage(std::string* out, const pb::Message& m) {
  const pb::Reflection* r = m.GetReflection();
  for (const pb::FieldDescriptor* f : FieldsByNumber(m.GetDescriptor())) {
    if (f->is_repeated()) {
      for (int i = 0; i < r->FieldSize(m, f); ++i) AppendField(out, m, f, i);
    } else if (r->HasField(m, f)) {
      AppendField(out, m, f, -1);
    }
  }
  // Unknown data goes after all known fields, so the arrival order of known and unknown fields is
  // not restored.
  out->append(UnknownData(m));
}

}  // namespace

std::string EncodeWire(const google::protobuf::Message& msg) {
  std::string out;
  AppendMessage(&out, msg);
  return out;
}

}  // namespace vrnpb
