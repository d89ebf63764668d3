#include "atecc108/opensc/opensc.h"

#include <openssl/crypto.h>

#include <vector>

#include "atecc108/opensc/ecdsa_signature.h"
#include "platform/process.h"
#include "x509/der.h"
#include "x509/pem.h"

namespace opensc {
namespace {

void WriteLine(vrn::Writer& diagnostics, const std::string& line) {
  (void)diagnostics.Write(line + '\n');
}

// The DER bytes of the first PEM block of the tool's output, which must be of
// type; otherwise writes not_type_line (or the run's failure) and returns
// nullopt.
std::optional<std::string> ReadBlock(const OpenSC& cfg, const char* flag, std::string_view type,
                                     const char* not_type_line, vrn::Writer& diagnostics) {
  auto [out, err] = vrn::RunProgram(cfg.pgm_tool, {flag, cfg.key_id}, "");
  if (err) {
    WriteLine(diagnostics, "err:  " + err.text());
    return std::nullopt;
  }
  std::optional<x509::PemBlock> block = x509::FirstPemBlock(out);
  if (!block || block->type != type) {
    WriteLine(diagnostics, not_type_line);
    return std::nullopt;
  }
  return block->bytes;
}

// The parsed object, or null after writing the parser's failure line.
template <typename Ptr>
Ptr Parsed(vrn::Result<Ptr> parsed, vrn::Writer& diagnostics) {
  if (parsed.err) WriteLine(diagnostics, "err:  " + parsed.err.text());
  return std::move(parsed.value);
}

}  // namespace

OpenSC::~OpenSC() {
  if (pin) OPENSSL_cleanse(pin->data(), pin->size());
}

x509::PublicKey OpenSC::Public(vrn::Writer& diagnostics) const {
  std::optional<std::string> der =
      ReadBlock(*this, "--read-public-key", "PUBLIC KEY", "Not public key?", diagnostics);
  if (!der) return nullptr;
  return Parsed(x509::ParsePublicKey(*der), diagnostics);
}

x509::PublicKey OpenSC::Public() const {
  vrn::StringWriter unread;
  return Public(unread);
}

vrn::Result<std::string> OpenSC::Sign(vrnusb::RandomSource& /*rand*/, std::string_view digest,
                                      const vrnusb::SignerOpts& /*opts*/) const {
  if (!pin) return {"", vrn::Error::New("no smart card PIN")};
  // Built in one buffer, which is wiped: no copy of the PIN stays in memory.
  std::string input;
  input.reserve(pin->size() + 1 + digest.size());
  input.append(*pin).append(1, '\n').append(digest);
  auto [out, err] =
      vrn::RunProgram(pgm_crypt, {"-s", "-k", key_id, "-R", "-f", "rs", "--pin", "-"}, input);
  OPENSSL_cleanse(input.data(), input.size());
  if (err) return {"", vrn::Error::New("Error signing: " + err.text())};
  return SignatureFromRawOutput(out);
}

x509::Certificate OpenSC::Certificate(vrn::Writer& diagnostics) const {
  std::optional<std::string> der =
      ReadBlock(*this, "--read-certificate", "CERTIFICATE", "Not Certificate?", diagnostics);
  if (!der) return nullptr;
  return Parsed(x509::ParseCertificate(*der), diagnostics);
}

}  // namespace opensc
