#include "atecc108/opensc/ecdsa_signature.h"

namespace opensc {
namespace {

std::string DerInteger(std::string_view magnitude) {
  size_t zeros = magnitude.find_first_not_of('\0');
  magnitude.remove_prefix(zeros == std::string_view::npos ? magnitude.size() : zeros);
  std::string content;
  // A set top bit would read as negative; zero itself is one 0x00 byte.
  if (magnitude.empty() || (static_cast<unsigned char>(magnitude[0]) & 0x80) != 0) content += '\0';
  content += magnitude;
  return std::string{'\x02', static_cast<char>(content.size())} + content;
}

}  // namespace

std::string EncodeEcdsaSignature(std::string_view r, std::string_view s) {
  std::string body = DerInteger(r) + DerInteger(s);
  return std::string{'\x30', static_cast<char>(body.size())} + body;
}

}  // namespace opensc
