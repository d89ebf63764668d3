// PEM blocks (RFC 7468 text encoding): reading them from a text, a tool's
// output or a file of certificates, and writing one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace x509 {

struct PemBlock {
  std::string type;     // the text between "-----BEGIN " and "-----"
  std::string headers;  // the header lines ("Name: value"), empty when none
  std::string bytes;    // the decoded body
};

// The well-formed blocks of text, in order. Text between blocks is skipped,
// and so is a BEGIN line whose block is malformed or never closed; such a
// block does not hide a well-formed one behind it.
std::vector<PemBlock> PemBlocks(std::string_view text);

// The first of PemBlocks(text); nullopt when there is none.
std::optional<PemBlock> FirstPemBlock(std::string_view text);

// One block with the label and no header lines: the BEGIN line, the content
// in standard Base64 with padding in lines of 64 characters (the last one
// shorter where needed), the END line; every line ends with LF.
std::string EncodePem(std::string_view label, std::string_view content);

}  // namespace x509
