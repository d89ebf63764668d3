/*
 * Validates encoded bytes against a descriptor without building a message. CheckMessage reads each
 * key, refuses a wire type that contradicts a known field, skips values through SkipValue and
 * SkipGroup, and recurses into the bytes of message fields with a depth that grows at each
 * nesting. It records which known field numbers occurred and, once the input is read, reports the
 * first missing-required path found inside a nested message or, if there is none, its own missing
 * required field. Malformed input anywhere ends the walk at once and takes precedence over a
 * missing field.
 */
#include "vrnpb/wire_check.h"

#include <cstdint>
#include <optional>
#include <set>

#include "vrnpb/path_element.h"

namespace vrnpb {
namespace {

namespace pb = google::protobuf;

enum WireType : int {
  kVarint = 0,
  kFixed64 = 1,
  kLengthDelimited = 2,
  kStartGroup = 3,
  kEndGroup = 4,
  kFixed32 = 5,
};

// Deeper nesting than this is refused, as the library's parser refuses it;
// it also keeps the walk's recursion bounded.
constexpr int kMaxDepth = 100;

vrn::Error Malformed(const std::string& what) {
  return vrn::Error::New("proto: malformed input: " + what);
}

// Field types not listed, such as the integer, bool and enum kinds, are expected as varints.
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

class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  bool AtEnd() const { return pos_ == data_.size(); }

  // Accepts any form up to ten bytes; at the tenth the shift is 63, so its higher bits are lost.
  vrn::Error Varint(uint64_t* value) {
    *value = 0;
    for (int i = 0; i < 10; ++i) {
      if (AtEnd()) return Malformed("unexpected end of data");
      uint8_t byte = static_cast<uint8_t>(data_[pos_++]);
      *value |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
      if (byte < 0x80) return {};
    }
    return Malformed("varint longer than ten bytes");
  }

  // Consumes n bytes and gives them.
  vrn::Error Take(uint64_t n, std::string_view* bytes) {
    // Compared with the remaining length, so pos_ + n is never formed and cannot wrap.
    if (n > data_.size() - pos_) return Malformed("unexpected end of data");
    *bytes = data_.substr(pos_, n);
    pos_ += n;
    return {};
  }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

struct Key {
  int number;
  int wire_type;
};

// Field number 0, numbers above 2^29-1 and wire types 6 and 7 are refused. Example: raw 0x0A gives
// field 1, wire type 2.
vrn::Error ReadKey(Reader* in, Key* key) {
  uint64_t raw;
  if (vrn::Error err = in->Varint(&raw)) return err;
  key->wire_type = static_cast<int>(raw & 7);
  uint64_t number = raw >> 3;
  if (number == 0 || number > 0x1FFFFFFF)
    return Malformed("invalid field number " + std::to_string(number));
  key->number = static_cast<int>(number);
  if (key->wire_type > kFixed32)
    return Malformed("invalid wire type " + std::to_string(key->wire_type));
  return {};
}

// Declared ahead because SkipValue and SkipGroup call each other for nested groups.
vrn::Error SkipGroup(Reader* in, int number, int depth);

// Consumes the value of a field with the given key; value gets the bytes of a
// length-delimited value.
vrn::Error SkipValue(Reader* in, const Key& key, int depth, std::string_view* value) {
  // Receives a varint value or a length, both used only to skip; value is set only by the fixed
  // and length-delimited cases.
  uint64_t n;
  switch (key.wire_type) {
    case kVarint:
      return in->Varint(&n);
    case kFixed64:
      return in->Take(8, value);
    case kFixed32:
      return in->Take(4, value);
    case kLengthDelimited:
      if (vrn::Error err = in->Varint(&n)) return err;
      return in->Take(n, value);
    case kStartGroup:
      // A group counts as one more level of nesting, checked against kMaxDepth by SkipGroup.
      return SkipGroup(in, key.number, depth + 1);
    default:  // kEndGroup, which the callers handle before the value
      return Malformed("end-group marker outside a group");
  }
}

vrn::Error SkipGroup(Reader* in, int number, int depth) {
  if (depth > kMaxDepth) return Malformed("nesting too deep");
  for (;;) {
    if (in->AtEnd()) return Malformed("unexpected end of data in a group");
    Key key;
    if (vrn::Error err = ReadKey(in, &key)) return err;
    if (key.wire_type == kEndGroup) {
      // Only the end marker with the group's own number closes it; markers of inner groups are
      // consumed by their own SkipGroup calls.
      if (key.number == number) return {};
      return Malformed("end-group marker of field " + std::to_string(key.number) +
                       " inside the group of field " + std::to_string(number));
    }
    std::string_view ignored;
    if (vrn::Error err = SkipValue(in, key, depth, &ignored)) return err;
  }
}

WireCheck CheckMessage(std::string_view data, const pb::Descriptor* type, int depth) {
  if (depth > kMaxDepth) return {Malformed("nesting too deep"), {}};
  Reader in(data);
  // A set, so a field that occurs several times counts once.
  std::set<int> seen;
  std::string nested_missing;
  while (!in.AtEnd()) {
    Key key;
    std::string_view value;
    if (vrn::Error err = ReadKey(&in, &key)) return {err, {}};
    // At message level an end marker has no open group to close.
    if (key.wire_type == kEndGroup) return {Malformed("end-group marker outside a group"), {}};
    const pb::FieldDescriptor* field = type->FindFieldByNumber(key.number);
    // Unknown field numbers are accepted with any wire type and skipped.
    if (field != nullptr && key.wire_type != ExpectedWireType(field)) {
      return {Malformed("field " + field->full_name() + " arrived with wire type " +
                        std::to_string(key.wire_type)),
              {}};
    }
    if (vrn::Error err = SkipValue(&in, key, depth, &value)) return {err, {}};
    if (field == nullptr) continue;
    seen.insert(key.number);
    if (field->type() != pb::FieldDescriptor::TYPE_MESSAGE) continue;
    // Only TYPE_MESSAGE fields are descended into, with value holding the nested bytes; groups
    // were skipped without checking their fields.
    WireCheck inner = CheckMessage(value, field->message_type(), depth + 1);
    if (inner.malformed) return inner;
    // Keeps the first nested path but goes on reading, so malformed input later in the message
    // still wins.
    if (!inner.missing.empty() && nested_missing.empty())
      nested_missing = PathElement(field) + "." + inner.missing;
  }
  // A missing field inside a nested message is reported before the message's own.
  if (!nested_missing.empty()) return {{}, nested_missing};
  for (int i = 0; i < type->field_count(); ++i) {
    const pb::FieldDescriptor* field = type->field(i);
    // The field is named only as {Unknown}; each enclosing level prefixes PathElement of its field
    // and a dot, giving paths such as Ftp.{Unknown}.
    if (field->is_required() && !seen.contains(field->number())) return {{}, "{Unknown}"};
  }
  return {};
}

}  // namespace

// Depth starts at 0, so at most kMaxDepth levels of messages or groups below the top are allowed.
WireCheck CheckWire(std::string_view data, const google::protobuf::Descriptor* type) {
  return CheckMessage(data, type, 0);
}

}  // namespace vrnpb
