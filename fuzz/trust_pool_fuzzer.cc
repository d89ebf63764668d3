// Reads validate-cert's trust pool from an outside PEM file and verifies a
// device certificate issued by the card against it. The pool must report a
// certificate taken exactly when it holds one; text in front of a well-formed
// certificate block must not hide that certificate; the verdict must not
// depend on the order of the pool; and the card among the anchors, in front
// of them or behind them, must verify the device certificate whatever else
// the file trusts.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "testsupport/files.h"
#include "x509/trust_pool.h"
#include "x509/verify.h"

namespace {

std::string ReadTestFile(const char* name) {
  std::string text = testsupport::ReadFile(
      testsupport::SourcePath(std::string("tools/fake-opensc/testdata/") + name));
  FUZZ_CHECK(!text.empty(), std::string(name) + " not found");
  return text;
}

x509::Certificate Copy(const x509::Certificate& cert) {
  X509_up_ref(cert.get());
  return x509::Certificate(cert.get());
}

// A client certificate of a fresh key, signed by the card and naming its
// issuer by subject alone, as the gateway's chip makes it.
x509::Certificate DeviceCertificate(const X509& card, const std::string& card_key_pem) {
  BIO* bio = BIO_new_mem_buf(card_key_pem.data(), static_cast<int>(card_key_pem.size()));
  EVP_PKEY* card_key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  FUZZ_CHECK(card_key != nullptr, "card-key.pem does not parse");
  EVP_PKEY* key = EVP_EC_gen("P-256");
  x509::Certificate cert(X509_new());
  X509_set_version(cert.get(), X509_VERSION_3);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("VRN-FUZZ-0001"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), X509_get_subject_name(&card));
  X509_set_pubkey(cert.get(), key);
  X509_EXTENSION* eku = X509V3_EXT_conf_nid(nullptr, nullptr, NID_ext_key_usage, "clientAuth");
  X509_add_ext(cert.get(), eku, -1);
  X509_EXTENSION_free(eku);
  FUZZ_CHECK(X509_sign(cert.get(), card_key, EVP_sha256()) > 0, "signing the device certificate");
  EVP_PKEY_free(key);
  EVP_PKEY_free(card_key);
  return cert;
}

struct Fixture {
  std::string card_pem = ReadTestFile("card-cert.pem");
  x509::TrustPool card_pool;
  x509::Certificate device;

  Fixture() {
    FUZZ_CHECK(card_pool.AppendCertsFromPEM(card_pem), "card-cert.pem does not parse");
    device = DeviceCertificate(*card_pool.certs()[0], ReadTestFile("card-key.pem"));
    FUZZ_CHECK(!x509::VerifyForClientAuth(*device, card_pool), "the card does not verify");
  }

  const x509::Certificate& card() const { return card_pool.certs()[0]; }
};

bool Verifies(const Fixture& f, const x509::TrustPool& pool) {
  return !x509::VerifyForClientAuth(*f.device, pool);
}

void CheckVerdicts(const Fixture& f, const x509::TrustPool& pool) {
  x509::TrustPool reversed;
  for (auto it = pool.certs().rbegin(); it != pool.certs().rend(); ++it) reversed.Add(Copy(*it));
  FUZZ_CHECK(Verifies(f, pool) == Verifies(f, reversed),
             "the verdict depends on the order of the pool");

  x509::TrustPool card_first;
  card_first.Add(Copy(f.card()));
  for (const auto& cert : pool.certs()) card_first.Add(Copy(cert));
  reversed.Add(Copy(f.card()));
  FUZZ_CHECK(Verifies(f, card_first), "anchors behind the card hide it");
  FUZZ_CHECK(Verifies(f, reversed), "anchors in front of the card hide it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Fixture fixture;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  x509::TrustPool pool;
  bool added = pool.AppendCertsFromPEM(text);
  FUZZ_CHECK(added == !pool.certs().empty(), "the pool's answer does not match its content");
  CheckVerdicts(fixture, pool);

  x509::TrustPool with_card;
  FUZZ_CHECK(with_card.AppendCertsFromPEM(std::string(text) + "\n" + fixture.card_pem),
             "a certificate block behind other text was not taken");
  return 0;
}
