// The fields of a message type in ascending field number, the order in which
// they are encoded and checked, whatever the order of their declaration.
#pragma once

#include <algorithm>
#include <vector>

#include "google/protobuf/descriptor.h"

namespace vrnpb {

inline std::vector<const google::protobuf::FieldDescriptor*> FieldsByNumber(
    const google::protobuf::Descriptor* type) {
  std::vector<const google::protobuf::FieldDescriptor*> fields;
  for (int i = 0; i < type->field_count(); ++i) fields.push_back(type->field(i));
  std::sort(fields.begin(), fields.end(),
            [](auto* a, auto* b) { return a->number() < b->number(); });
  return fields;
}

}  // namespace vrnpb
