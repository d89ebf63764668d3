#include "vrnpb/required.h"

#include <algorithm>
#include <vector>

#include "vrnpb/path_element.h"

namespace vrnpb {
namespace {

namespace pb = google::protobuf;

std::vector<const pb::FieldDescriptor*> ByNumber(const pb::Descriptor* type) {
  std::vector<const pb::FieldDescriptor*> fields;
  for (int i = 0; i < type->field_count(); ++i) fields.push_back(type->field(i));
  std::sort(fields.begin(), fields.end(),
            [](auto* a, auto* b) { return a->number() < b->number(); });
  return fields;
}

std::string Nested(const pb::FieldDescriptor* field, const pb::Message& inner) {
  std::string missing = FirstMissingRequired(inner);
  return missing.empty() ? missing : PathElement(field) + "." + missing;
}

std::string MissingIn(const pb::Message& m, const pb::FieldDescriptor* field) {
  const pb::Reflection* reflection = m.GetReflection();
  if (field->is_repeated()) {
    if (field->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) return {};
    for (int i = 0; i < reflection->FieldSize(m, field); ++i) {
      std::string missing = Nested(field, reflection->GetRepeatedMessage(m, field, i));
      if (!missing.empty()) return missing;
    }
    return {};
  }
  if (!reflection->HasField(m, field)) return field->is_required() ? PathElement(field) : "";
  if (field->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) return {};
  return Nested(field, reflection->GetMessage(m, field));
}

}  // namespace

std::string FirstMissingRequired(const pb::Message& m) {
  for (const pb::FieldDescriptor* field : ByNumber(m.GetDescriptor())) {
    std::string missing = MissingIn(m, field);
    if (!missing.empty()) return missing;
  }
  return {};
}

}  // namespace vrnpb
