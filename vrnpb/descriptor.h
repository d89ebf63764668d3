// The compressed schema descriptor and the paths that locate a message type
// or an enumeration in it.
#pragma once

#include <string_view>
#include <vector>

namespace vrnpb {

// The schema file's FileDescriptorProto (file name, package, the eleven
// message types with their fields and nested enumerations, nothing else),
// serialised and gzip-compressed at the best level. Made at build time.
// Part of the library's interface; no command reads it.
extern const std::string_view fileDescriptor0;

// fileDescriptor0 and a path of indexes into it. Each call of Descriptor or
// EnumDescriptor makes a new path; the descriptor bytes are shared.
struct DescriptorPath {
  std::string_view file_descriptor;
  std::vector<int> path;
};

}  // namespace vrnpb
