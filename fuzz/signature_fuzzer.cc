// Turns a signing tool's raw output from outside bytes into the signature.
// Output that is 64 bytes after the CR LF replacement must give a DER
// ECDSA-Sig-Value of 8 to 72 bytes whose r and s are the two halves; any
// other output must fail with the length message.
#include <openssl/bn.h>
#include <openssl/ecdsa.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "atecc108/opensc/ecdsa_signature.h"
#include "fuzz/fuzz_check.h"

namespace {

std::string CrLfToLf(std::string_view in) {
  std::string out(in);
  // One scan from the start: a CR left in front of the LF is not joined again.
  for (std::size_t at = 0; (at = out.find("\r\n", at)) != std::string::npos; ++at) {
    out.erase(at, 1);
  }
  return out;
}

bool HalfIs(const BIGNUM* n, std::string_view half) {
  unsigned char buf[32];
  return BN_bn2binpad(n, buf, sizeof buf) == 32 &&
         std::string_view(reinterpret_cast<char*>(buf), 32) == half;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view output(reinterpret_cast<const char*>(data), size);
  auto [der, err] = opensc::SignatureFromRawOutput(output);
  std::string raw = CrLfToLf(output);
  if (raw.size() != 64) {
    FUZZ_CHECK(err.text() == "Signature is wrong length: " + std::to_string(raw.size()) + " != 64",
               "wrong failure for a raw output of the wrong length: " + err.text());
    return 0;
  }
  FUZZ_CHECK(!err, "a 64-byte output failed: " + err.text());
  FUZZ_CHECK(der.size() >= 8 && der.size() <= 72,
             "signature of " + std::to_string(der.size()) + " bytes");
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size()));
  FUZZ_CHECK(sig != nullptr, "the signature is not DER");
  FUZZ_CHECK(p == reinterpret_cast<const unsigned char*>(der.data() + der.size()),
             "bytes after the signature");
  // OpenSSL re-encodes minimally; equal bytes mean the encoding was minimal.
  unsigned char* reencoded = nullptr;
  int n = i2d_ECDSA_SIG(sig, &reencoded);
  FUZZ_CHECK(n > 0 && std::string_view(reinterpret_cast<char*>(reencoded), n) == der,
             "the signature is not in minimal DER");
  OPENSSL_free(reencoded);
  std::string_view halves(raw);
  FUZZ_CHECK(HalfIs(ECDSA_SIG_get0_r(sig), halves.substr(0, 32)) &&
                 HalfIs(ECDSA_SIG_get0_s(sig), halves.substr(32)),
             "r and s are not the two halves");
  ECDSA_SIG_free(sig);
  return 0;
}
