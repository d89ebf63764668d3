/*
 * Tests the certificate exchange end to end through a running simulator and a test port, with the
 * card's part played by signing the returned digest with a test key, plus one direct
 * DeviceCertIssuer test without a card certificate. Every simulator starts with the same magic,
 * card certificate and serial number SN0042, so the default subject common name is "SN0042-ATECC".
 * Issued certificates are checked by chain verification with the card certificate as the only
 * trust anchor.
 */
#include "tools/gateway-sim/device_cert.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <string>

#include "gtest/gtest.h"
#include "tools/gateway-sim/gateway_sim.h"
#include "tools/gateway-sim/test_port.h"

namespace gatewaysim {
namespace {

using vrnpb::USBFRAME;

constexpr std::uint32_t kMagic = 0xC0FFEE42;
const std::string kCardCert = VRN_TESTDATA_DIR "/card-cert.pem";
const std::string kCardKey = VRN_TESTDATA_DIR "/card-key.pem";

struct StoreFree {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct StoreCtxFree {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};

// What the smart card does: an ECDSA signature (DER) over the digest.
std::string CardSign(const std::string& digest) {
  // Signs the digest as given, with no further hashing, which is what Complete verifies against;
  // the DER signature must fit the 128-byte buffer.
  FILE* f = std::fopen(kCardKey.c_str(), "r");
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return {};
  x509::PublicKey key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  unsigned char sig[128];
  std::size_t len = sizeof sig;
  EXPECT_EQ(EVP_PKEY_sign_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_sign(ctx.get(), sig, &len,
                          reinterpret_cast<const unsigned char*>(digest.data()), digest.size()),
            1);
  return std::string(reinterpret_cast<char*>(sig), len);
}

std::string Sha256(const std::string& data) {
  unsigned char md[32];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(md), len);
}

// Asks for validity from 2026 through 2046; with a card certificate loaded, the issued
// certificate's issuer comes from the card's subject, not from this issuer field.
USBFRAME GenCert(std::uint32_t magic) {
  USBFRAME req;
  req.set_requestmethod(USBFRAME::GENCERT);
  vrnpb::GENCERT* gen = req.mutable_gencert();
  gen->set_magickey(magic);
  gen->set_certformat(0);
  gen->set_issuer("VRN Test Card");
  gen->set_startyear(2026);
  gen->set_endyear(2046);
  return req;
}

USBFRAME SignCert(std::uint32_t magic, const std::string& signature) {
  USBFRAME req;
  req.set_requestmethod(USBFRAME::SIGNCERT);
  req.mutable_signcert()->set_magickey(magic);
  req.mutable_signcert()->set_signature(signature);
  return req;
}

USBFRAME GetCert() {
  USBFRAME req;
  req.set_requestmethod(USBFRAME::GETCERT);
  return req;
}

x509::Certificate Parse(const std::string& der) {
  auto p = reinterpret_cast<const unsigned char*>(der.data());
  return x509::Certificate(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

// Verifies cert against the card certificate for client authentication at
// time `at`; returns the X509_V_ code.
int VerifyAgainstCard(X509* cert, std::time_t at) {
  auto [card, err] = ReadPemCertificate(kCardCert);
  EXPECT_FALSE(err) << err.text();
  // The SSL client purpose makes verification also check that the certificate is fit for TLS
  // client use, and the fixed time lets a test check expiry; the result of X509_verify_cert is
  // ignored because the error code alone tells success from each failure.
  std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
  X509_STORE_add_cert(store.get(), card.get());
  std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
  X509_STORE_CTX_init(ctx.get(), store.get(), cert, nullptr);
  X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SSL_CLIENT);
  X509_STORE_CTX_set_time(ctx.get(), 0, at);
  X509_verify_cert(ctx.get());
  return X509_STORE_CTX_get_error(ctx.get());
}

std::string CommonName(const X509_NAME* name) {
  char cn[256] = "";
  X509_NAME_get_text_by_NID(const_cast<X509_NAME*>(name), NID_commonName, cn, sizeof cn);
  return cn;
}

// Callers may set overrides such as validity or cert_cn; the fields set here always replace the
// caller's.
std::unique_ptr<Simulator> StartCertSim(Options opts = {}) {
  opts.magic = kMagic;
  opts.card_cert_path = kCardCert;
  opts.status.set_serialnumber("SN0042");
  auto [sim, err] = Simulator::Start(opts);
  EXPECT_FALSE(err) << err.text();
  return std::move(sim);
}

TEST(DeviceCertTest, ExchangeYieldsACertificateThatVerifiesAgainstTheCard) {
  auto sim = StartCertSim();
  TestPort port(sim->slave_path());

  // Before any signing there is no device certificate, so GETCERT reports file not found.
  EXPECT_EQ(port.Exchange(GetCert()).responsecode(), USBFRAME::ERROR_FILE_NOT_FOUND);
  USBFRAME raw = port.Exchange(GenCert(kMagic));
  ASSERT_EQ(raw.responsecode(), USBFRAME::OK);
  // The digest the card signs must be the SHA-256 of exactly the returned to-be-signed DER.
  EXPECT_EQ(raw.rawcert().sha256(), Sha256(raw.rawcert().certdata()));
  EXPECT_EQ(port.Exchange(SignCert(kMagic, CardSign(raw.rawcert().sha256()))).responsecode(),
            USBFRAME::OK);
  USBFRAME got = port.Exchange(GetCert());
  ASSERT_EQ(got.responsecode(), USBFRAME::OK);
  EXPECT_EQ(got.rawcert().certdata(), sim->certificate());

  x509::Certificate cert = Parse(got.rawcert().certdata());
  ASSERT_TRUE(cert);
  EXPECT_EQ(VerifyAgainstCard(cert.get(), std::time(nullptr)), X509_V_OK);
  EXPECT_EQ(CommonName(X509_get_subject_name(cert.get())), "SN0042-ATECC");
  EXPECT_EQ(CommonName(X509_get_issuer_name(cert.get())), "VRN Test Card");
  ASN1_TIME* start = ASN1_TIME_new();
  ASN1_TIME_set_string_X509(start, "20260101000000Z");
  EXPECT_EQ(ASN1_TIME_compare(X509_get0_notBefore(cert.get()), start), 0);
  ASN1_TIME_set_string_X509(start, "20461231235959Z");
  EXPECT_EQ(ASN1_TIME_compare(X509_get0_notAfter(cert.get()), start), 0);
  ASN1_TIME_free(start);
}

TEST(DeviceCertTest, RefusesWrongMagicAndWrongSignature) {
  auto sim = StartCertSim();
  TestPort port(sim->slave_path());

  // A SIGNCERT before any GENCERT is refused as a bad request because nothing is pending, before
  // the signature "x" is looked at.
  EXPECT_EQ(port.Exchange(GenCert(kMagic + 1)).responsecode(), USBFRAME::ERROR_BAD_REQUEST);
  EXPECT_EQ(port.Exchange(SignCert(kMagic, "x")).responsecode(), USBFRAME::ERROR_BAD_REQUEST);
  USBFRAME raw = port.Exchange(GenCert(kMagic));
  std::string good = CardSign(raw.rawcert().sha256());
  // A good signature with the wrong magic is refused before verification, and a valid signature
  // over another digest fails verification; neither consumes the pending certificate, so the good
  // signature still succeeds at the end.
  EXPECT_EQ(port.Exchange(SignCert(kMagic + 1, good)).responsecode(), USBFRAME::ERROR_BAD_REQUEST);
  EXPECT_EQ(port.Exchange(SignCert(kMagic, CardSign(Sha256("other")))).responsecode(),
            USBFRAME::ERROR_BAD_SIGNATURE);
  EXPECT_EQ(sim->certificate(), "");
  EXPECT_EQ(port.Exchange(SignCert(kMagic, good)).responsecode(), USBFRAME::OK);
}

// The expired range fails verification with CERT_HAS_EXPIRED while the subject keeps its default
// name, and a foreign common name still verifies, since chain verification does not look at the
// subject name.
TEST(DeviceCertTest, OverridesMakeInvalidCertificates) {
  Options expired;
  expired.validity = Validity{1420070400, 1483228799};  // 2015 to 2016
  Options foreign;
  foreign.cert_cn = "OTHER-SN0042";
  struct Case {
    const char* name;
    Options opts;
    int verify;
    std::string cn;
  } cases[] = {{"expired", expired, X509_V_ERR_CERT_HAS_EXPIRED, "SN0042-ATECC"},
               {"foreign common name", foreign, X509_V_OK, "OTHER-SN0042"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sim = StartCertSim(c.opts);
    TestPort port(sim->slave_path());
    USBFRAME raw = port.Exchange(GenCert(kMagic));
    // The reply code is not checked here; a failed signing leaves certificate() empty, Parse then
    // yields null, and the assertion below catches it.
    port.Exchange(SignCert(kMagic, CardSign(raw.rawcert().sha256())));
    x509::Certificate cert = Parse(sim->certificate());
    ASSERT_TRUE(cert);
    EXPECT_EQ(VerifyAgainstCard(cert.get(), std::time(nullptr)), c.verify);
    EXPECT_EQ(CommonName(X509_get_subject_name(cert.get())), c.cn);
  }
}

TEST(DeviceCertTest, WithoutCardCertificateTheIssuerComesFromTheRequest) {
  // Without a card certificate Prepare still works and takes the issuer from issuer_cn, but
  // Complete refuses because there is no key to check the signature with.
  DeviceCertIssuer issuer(nullptr);
  auto [tbs, err] = issuer.Prepare(
      {.issuer_cn = "Some CA", .start_year = 2017, .end_year = 2037, .subject_cn = "SN-ATECC"});
  ASSERT_FALSE(err) << err.text();
  ASSERT_NE(issuer.pending_certificate(), nullptr);
  EXPECT_EQ(CommonName(X509_get_issuer_name(issuer.pending_certificate())), "Some CA");
  EXPECT_EQ(tbs.sha256, Sha256(tbs.der));

  EXPECT_EQ(issuer.Complete(CardSign(tbs.sha256)).text(),
            "device certificate: no card certificate to check the signature");
}

}  // namespace
}  // namespace gatewaysim
