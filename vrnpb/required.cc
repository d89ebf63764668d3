/*
 * Finds the first absent required field by reflection. FirstMissingRequired takes the fields in
 * FieldsByNumber order and MissingIn judges one field. Nested recurses into a sub-message and puts
 * the field's path element and a dot before any non-empty result, so each level returns the first
 * non-empty path it meets.
 */
#include "vrnpb/required.h"

#include "vrnpb/field_order.h"
#include "vrnpb/path_element.h"

namespace vrnpb {
namespace {

namespace pb = google::protobuf;

std::string Nested(const pb::FieldDescriptor* field, const pb::Message& inner) {
  std::string missing = FirstMissingRequired(inner);
  return missing.empty() ? missing : PathElement(field) + "." + missing;
}

std::string MissingIn(const pb::Message& m, const pb::FieldDescriptor* field) {
  const pb::Reflection* reflection = m.GetReflection();
  if (field->is_repeated()) {
    if (field->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) return {};
    // Elements are checked in order, and the path names no index.
    for (int i = 0; i < reflection->FieldSize(m, field); ++i) {
      std::string missing = Nested(field, reflection->GetRepeatedMessage(m, field, i));
      if (!missing.empty()) return missing;
    }
    return {};
  }
  // An absent required magicKey gives MagicKey; under a present factory, Nested makes it
  // Factory.MagicKey.
  if (!reflection->HasField(m, field)) return field->is_required() ? PathElement(field) : "";
  if (field->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) return {};
  return Nested(field, reflection->GetMessage(m, field));
}

}  // namespace

std::string FirstMissingRequired(const pb::Message& m) {
  for (const pb::FieldDescriptor* field : FieldsByNumber(m.GetDescriptor())) {
    std::string missing = MissingIn(m, field);
    if (!missing.empty()) return missing;
  }
  return {};
}

}  // namespace vrnpb
