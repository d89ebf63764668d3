// Reads validate-cert's trust pool from an outside PEM file. The pool must
// report a certificate taken exactly when it holds one, and text in front of a
// well-formed certificate block must not hide that certificate.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "vrncli/trust_pool.h"

namespace {

std::string CardCertificatePEM() {
  std::ifstream in(VRN_TESTDATA_DIR "/card-cert.pem", std::ios::binary);
  std::string pem{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  FUZZ_CHECK(!pem.empty(), "card-cert.pem not found");
  return pem;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string card = CardCertificatePEM();
  std::string_view text(reinterpret_cast<const char*>(data), size);

  vrncli::TrustPool pool;
  bool added = pool.AppendCertsFromPEM(text);
  FUZZ_CHECK(added == !pool.certs().empty(), "the pool's answer does not match its content");

  vrncli::TrustPool with_card;
  FUZZ_CHECK(with_card.AppendCertsFromPEM(std::string(text) + "\n" + card),
             "a certificate block behind other text was not taken");
  return 0;
}
