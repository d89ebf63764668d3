// The base name of a local path as the Windows build sees it, on every
// platform: update-app uploads files under these names.
#pragma once

#include <string>
#include <string_view>

namespace vrncli {

// The last element of path. Both '\' and '/' separate elements; separators
// at the end and a volume name at the start (a drive designator such as "C:",
// or a network share prefix such as "\\server\share") are removed first.
// An empty path gives "."; a path of nothing but those gives "\".
std::string BaseName(std::string_view path);

}  // namespace vrncli
