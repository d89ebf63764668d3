// Finding the first PEM block in a tool's output.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace opensc {

struct PemBlock {
  std::string type;   // the text between "-----BEGIN " and "-----"
  std::string bytes;  // the decoded body; header lines are dropped
};

// The first well-formed PEM block of text. Text before it is skipped, and so
// is a BEGIN line whose block is malformed; nullopt when there is none.
std::optional<PemBlock> FirstPemBlock(std::string_view text);

}  // namespace opensc
