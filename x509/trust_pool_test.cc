/*
 * Feeds AppendCertsFromPEM texts built from a test certificate and key file, checking how many
 * certificates each yields and that each one matches the test certificate by its DER bytes.
 */
#include "x509/trust_pool.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <string>

#include "testsupport/files.h"

namespace x509 {
namespace {

std::string ReadTestFile(const std::string& name) {
  return testsupport::ReadFile(testsupport::SourcePath("tools/fake-opensc/testdata/" + name));
}

std::string Der(X509* cert) {
  unsigned char* der = nullptr;
  int n = i2d_X509(cert, &der);
  // A negative length from i2d_X509 becomes an empty string.
  std::string out(reinterpret_cast<char*>(der), n > 0 ? n : 0);
  OPENSSL_free(der);
  return out;
}

TEST(TrustPoolTest, TakesEveryWellFormedCertificateBlock) {
  const std::string card = ReadTestFile("card-cert.pem");
  const std::string key = ReadTestFile("card-key.pem");
  ASSERT_FALSE(card.empty());
  std::string with_headers = card;
  // A header line and its blank separator go right after the BEGIN line, so the block is refused
  // for having headers.
  with_headers.insert(with_headers.find('\n') + 1, "Proc-Type: 4,ENCRYPTED\n\n");
  // A certificate block that is never closed: only its BEGIN line and body.
  const std::string open_block = card.substr(0, card.find("-----END"));
  struct Case {
    const char* name;
    std::string pem;
    std::size_t certs;
  } cases[] = {
      {"a key block, then a certificate", key + card, 1},
      {"a block with header lines", with_headers, 0},
      {"text only", "no PEM here\n", 0},
      {"a block left open, then a certificate", open_block + card, 1},
      {"a block left open, a blank line, then a certificate", open_block + "\n" + card, 1},
      {"certificates around a block left open", card + open_block + "\n" + card, 2},
  };
  TrustPool reference;
  ASSERT_TRUE(reference.AppendCertsFromPEM(card));
  // The reference DER comes from parsing the plain file, so every case is compared against the
  // same certificate.
  const std::string card_der = Der(reference.certs()[0].get());
  for (const Case& c : cases) {
    TrustPool pool;
    // The return value must be true exactly when the case expects at least one certificate.
    EXPECT_EQ(pool.AppendCertsFromPEM(c.pem), c.certs > 0) << c.name;
    ASSERT_EQ(pool.certs().size(), c.certs) << c.name;
    for (const auto& cert : pool.certs()) EXPECT_EQ(Der(cert.get()), card_der) << c.name;
  }
}

}  // namespace
}  // namespace x509
