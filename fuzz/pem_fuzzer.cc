// Finds the first PEM block of a tool's output from outside bytes and parses
// its bytes as the signer does. A block found, written out again as PEM, must
// be found again with the same type and bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "x509/der.h"
#include "x509/pem.h"

namespace {

std::string Base64Lines(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    b64 += kDigits[n >> 18];
    b64 += kDigits[(n >> 12) & 63];
    b64 += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    b64 += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  std::string lines;
  for (std::size_t i = 0; i < b64.size(); i += 64) lines += b64.substr(i, 64) + "\n";
  return lines;
}

// What Public and Certificate do with the block's bytes.
void ParseAsTheSignerDoes(const x509::PemBlock& block) {
  if (block.type == "CERTIFICATE") {
    (void)x509::ParseCertificate(block.bytes);
  } else if (block.type == "PUBLIC KEY") {
    (void)x509::ParsePublicKey(block.bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<x509::PemBlock> block = x509::FirstPemBlock(text);
  if (!block) return 0;
  ParseAsTheSignerDoes(*block);

  // A type with ':' makes an empty block's END line read as a header line.
  if (block->type.find(':') != std::string::npos) return 0;
  std::string pem = "-----BEGIN " + block->type + "-----\n" + Base64Lines(block->bytes) +
                    "-----END " + block->type + "-----\n";
  std::optional<x509::PemBlock> again = x509::FirstPemBlock(pem);
  FUZZ_CHECK(again && again->type == block->type && again->bytes == block->bytes,
             "a block written out again does not read back");
  return 0;
}
