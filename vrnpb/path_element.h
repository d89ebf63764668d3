// The element that a field adds to the path of a missing required field: its
// schema name with the first letter upper-cased (uSB gives USB).
#pragma once

#include <string>

#include "google/protobuf/descriptor.h"

namespace vrnpb {

inline std::string PathElement(const google::protobuf::FieldDescriptor* field) {
  std::string name = field->name();
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

}  // namespace vrnpb
