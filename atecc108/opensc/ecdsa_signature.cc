#include "atecc108/opensc/ecdsa_signature.h"

namespace opensc {
namespace {

constexpr size_t kSignatureSize = 64;

// Replaces each CR LF pair with LF in one scan from the start.
std::string CrLfToLf(std::string_view in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') continue;
    out += in[i];
  }
  return out;
}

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

vrn::Result<std::string> SignatureFromRawOutput(std::string_view output) {
  std::string raw = CrLfToLf(output);
  if (raw.size() != kSignatureSize) {
    return {"",
            vrn::Error::New("Signature is wrong length: " + std::to_string(raw.size()) + " != 64")};
  }
  std::string_view halves(raw);
  return {EncodeEcdsaSignature(halves.substr(0, 32), halves.substr(32)), {}};
}

}  // namespace opensc
