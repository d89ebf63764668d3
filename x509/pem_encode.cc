// Writing a PEM block; pem.cc reads them.
#include <openssl/evp.h>

#include <algorithm>

#include "x509/pem.h"

namespace x509 {
namespace {

// 48 bytes make exactly one 64-character line.
constexpr std::size_t kBytesPerLine = 48;

// EVP_EncodeBlock writes padded Base64 and a terminating NUL; the 48 bytes of a full line give 64
// characters, so 65 bytes hold the longest line.
std::string Base64Line(std::string_view bytes) {
  unsigned char line[65];
  int n = EVP_EncodeBlock(line, reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<char*>(line), static_cast<std::size_t>(n));
}

}  // namespace

std::string EncodePem(std::string_view label, std::string_view content) {
  std::string pem = "-----BEGIN " + std::string(label) + "-----\n";
  // Empty content skips the loop, leaving only the BEGIN and END lines. For 100 bytes, lines start
  // at 0, 48 and 96, and the last 4 bytes give 8 characters with padding.
  for (std::size_t pos = 0; pos < content.size(); pos += kBytesPerLine) {
    pem += Base64Line(content.substr(pos, std::min(kBytesPerLine, content.size() - pos)));
    pem += '\n';
  }
  pem += "-----END " + std::string(label) + "-----\n";
  return pem;
}

}  // namespace x509
