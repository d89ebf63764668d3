// Whole files for tests: read, written, and found in the source tree.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// The whole content of the file at path; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Creates or replaces the file at path with bytes.
void WriteFile(const std::string& path, std::string_view bytes);

// The path of a file of the source tree (golden files, test keys), given
// relative to the tree's root.
std::string SourcePath(const std::string& relative);

}  // namespace testsupport
