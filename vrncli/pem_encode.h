// Writing a PEM block (RFC 7468 text encoding).
#pragma once

#include <string>
#include <string_view>

namespace vrncli {

// One block with the label and no header lines: the BEGIN line, the content
// in standard Base64 with padding in lines of 64 characters (the last one
// shorter where needed), the END line; every line ends with LF.
std::string EncodePem(std::string_view label, std::string_view content);

}  // namespace vrncli
