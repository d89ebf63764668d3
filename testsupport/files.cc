/*
 * Reads and writes whole files in binary mode, and builds paths under the source tree root named
 * by the VRN_SOURCE_DIR macro.
 */
#include "testsupport/files.h"

#include <fstream>
#include <iterator>

namespace testsupport {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string SourcePath(const std::string& relative) {
  return std::string(VRN_SOURCE_DIR) + "/" + relative;
}

}  // namespace testsupport
