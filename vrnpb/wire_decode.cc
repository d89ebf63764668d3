#include "vrnpb/wire_decode.h"

#include <cstdint>
#include <set>

#include "vrnpb/path_element.h"
#include "vrnpb/unknown_data.h"
#include "vrnpb/wire.h"

namespace vrnpb {
namespace {

namespace pb = google::protobuf;
using namespace wire;

// Messages and groups nested deeper than this are refused: no real reply
// comes near it, and it keeps the walk's recursion bounded.
constexpr int kMaxDepth = 100;

int ExpectedWireType(const pb::FieldDescriptor* field) {
  switch (field->type()) {
    case pb::FieldDescriptor::TYPE_STRING:
    case pb::FieldDescriptor::TYPE_BYTES:
    case pb::FieldDescriptor::TYPE_MESSAGE:
      return kLengthDelimited;
    case pb::FieldDescriptor::TYPE_FIXED64:
    case pb::FieldDescriptor::TYPE_SFIXED64:
    case pb::FieldDescriptor::TYPE_DOUBLE:
      return kFixed64;
    case pb::FieldDescriptor::TYPE_FIXED32:
    case pb::FieldDescriptor::TYPE_SFIXED32:
    case pb::FieldDescriptor::TYPE_FLOAT:
      return kFixed32;
    case pb::FieldDescriptor::TYPE_GROUP:
      return kStartGroup;
    default:
      return kVarint;
  }
}

// What follows a key: the number of a varint, or the bytes of a
// length-delimited value.
struct Value {
  uint64_t number = 0;
  std::string_view bytes;
};

vrn::Error SkipGroup(Reader* in, int number, int depth);

vrn::Error ReadValue(Reader* in, const Key& key, int depth, Value* value) {
  switch (key.wire_type) {
    case kVarint:
      return in->Varint(&value->number);
    case kFixed64:
      return in->Take(8, &value->bytes);
    case kFixed32:
      return in->Take(4, &value->bytes);
    case kLengthDelimited:
      return in->LengthDelimited(&value->bytes);
    case kStartGroup:
      return SkipGroup(in, key.number, depth + 1);
    default:  // kEndGroup, which the callers handle before the value
      return Malformed("end-group marker outside a group");
  }
}

// Consumes a group's fields and its end marker.
vrn::Error SkipGroup(Reader* in, int number, int depth) {
  if (depth > kMaxDepth) return Malformed("nesting too deep");
  for (;;) {
    if (in->AtEnd()) return Malformed("unexpected end of data in a group");
    Key key;
    if (vrn::Error err = in->ReadKey(&key)) return err;
    if (key.wire_type == kEndGroup) {
      if (key.number == number) return {};
      return Malformed("end-group marker of field " + std::to_string(key.number) +
                       " inside the group of field " + std::to_string(number));
    }
    Value ignored;
    if (vrn::Error err = ReadValue(in, key, depth, &ignored)) return err;
  }
}

// Stores a scalar value of a defined field. The wire schema holds enumeration
// fields as int32, and no kind other than these.
void StoreScalar(pb::Message* m, const pb::FieldDescriptor* field, const Value& v) {
  const pb::Reflection* r = m->GetReflection();
  switch (field->cpp_type()) {
    case pb::FieldDescriptor::CPPTYPE_INT32:
      r->SetInt32(m, field, static_cast<int32_t>(static_cast<uint32_t>(v.number)));
      return;
    case pb::FieldDescriptor::CPPTYPE_UINT32:
      r->SetUInt32(m, field, static_cast<uint32_t>(v.number));
      return;
    case pb::FieldDescriptor::CPPTYPE_BOOL:
      r->SetBool(m, field, v.number != 0);
      return;
    case pb::FieldDescriptor::CPPTYPE_STRING:
      if (field->is_repeated()) {
        r->AddString(m, field, std::string(v.bytes));
      } else {
        r->SetString(m, field, std::string(v.bytes));
      }
      return;
    default:
      return;
  }
}

pb::Message* NestedTarget(pb::Message* m, const pb::FieldDescriptor* field) {
  const pb::Reflection* r = m->GetReflection();
  return field->is_repeated() ? r->AddMessage(m, field) : r->MutableMessage(m, field);
}

std::string OwnMissing(const pb::Descriptor* type, const std::set<int>& seen) {
  for (int i = 0; i < type->field_count(); ++i) {
    const pb::FieldDescriptor* field = type->field(i);
    if (field->is_required() && !seen.contains(field->number())) return "{Unknown}";
  }
  return {};
}

// What a message's walk gathers besides its fields.
struct Walk {
  std::string unknown;         // the unknown data, in arrival order
  std::set<int> seen;          // numbers of the defined fields that occurred
  std::string nested_missing;  // the first missing-required path from inside
};

WireDecode DecodeMessage(std::string_view data, pb::Message* m, int depth);

// Reads one field, its key included, into m or into the walk's unknown data.
vrn::Error DecodeField(Reader* in, pb::Message* m, int depth, Walk* walk) {
  Key key;
  if (vrn::Error err = in->ReadKey(&key)) return err;
  if (key.wire_type == kEndGroup) return Malformed("end-group marker outside a group");
  const pb::FieldDescriptor* field = m->GetDescriptor()->FindFieldByNumber(key.number);
  if (field != nullptr && key.wire_type != ExpectedWireType(field)) {
    return Malformed("field " + field->full_name() + " arrived with wire type " +
                     std::to_string(key.wire_type));
  }
  std::size_t value_start = in->pos();
  Value value;
  if (vrn::Error err = ReadValue(in, key, depth, &value)) return err;
  if (field == nullptr) {
    AppendKey(&walk->unknown, key.number, key.wire_type);
    walk->unknown.append(in->Since(value_start));
    return {};
  }
  walk->seen.insert(key.number);
  if (field->type() != pb::FieldDescriptor::TYPE_MESSAGE) {
    StoreScalar(m, field, value);
    return {};
  }
  WireDecode inner = DecodeMessage(value.bytes, NestedTarget(m, field), depth + 1);
  if (inner.malformed) return inner.malformed;
  if (!inner.missing.empty() && walk->nested_missing.empty())
    walk->nested_missing = PathElement(field) + "." + inner.missing;
  return {};
}

WireDecode DecodeMessage(std::string_view data, pb::Message* m, int depth) {
  if (depth > kMaxDepth) return {Malformed("nesting too deep"), {}};
  Reader in(data);
  Walk walk;
  while (!in.AtEnd()) {
    if (vrn::Error err = DecodeField(&in, m, depth, &walk)) return {err, {}};
  }
  AppendUnknownData(m, walk.unknown);
  if (!walk.nested_missing.empty()) return {{}, walk.nested_missing};
  return {{}, OwnMissing(m->GetDescriptor(), walk.seen)};
}

}  // namespace

WireDecode DecodeWire(std::string_view data, google::protobuf::Message* msg) {
  return DecodeMessage(data, msg, 0);
}

}  // namespace vrnpb
