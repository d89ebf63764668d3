/*
 * Builds the simulated chip's X.509 device certificate in two steps around an outside signer.
 * Prepare creates the chip's P-256 key on first use, fills a version 3 certificate with a random
 * serial, names, validity, the device public key and a clientAuth extended key usage, then returns
 * the DER to-be-signed part and its SHA-256 digest while holding the certificate as pending.
 * Complete checks a signature over that digest with the card certificate's key, puts it into the
 * pending certificate and keeps the full DER as the device certificate.
 */
#include "tools/gateway-sim/device_cert.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace gatewaysim {
namespace {

// Adapts an OpenSSL free function to a unique_ptr deleter, so each alias below frees its object
// with the matching function on every return path.
template <typename T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Bn = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using Name = std::unique_ptr<X509_NAME, Deleter<X509_NAME, X509_NAME_free>>;
using Ext = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;

vrn::Error Fail(const std::string& what) { return vrn::Error::New("device certificate: " + what); }

// Runs an i2d-style encoder that allocates its own buffer, copies the bytes out and frees the
// buffer; an empty result means encoding failed, which callers test for.
std::string Der(X509* cert, int (*encode)(X509*, unsigned char**)) {
  unsigned char* buf = nullptr;
  int len = encode(cert, &buf);
  if (len <= 0) return {};
  std::string out(reinterpret_cast<char*>(buf), static_cast<std::size_t>(len));
  OPENSSL_free(buf);
  return out;
}

std::string Sha256(const std::string& data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
  return std::string(reinterpret_cast<char*>(md), len);
}

// A random positive serial number of at most 127 bits, never zero.
bool SetRandomSerial(X509* cert) {
  Bn bn(BN_new());
  return bn && BN_rand(bn.get(), 127, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) == 1 &&
         BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert)) != nullptr;
}

Name CommonName(const std::string& cn) {
  Name name(X509_NAME_new());
  if (!name) return nullptr;
  auto bytes = reinterpret_cast<const unsigned char*>(cn.data());
  if (X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_UTF8, bytes,
                                 static_cast<int>(cn.size()), -1, 0) != 1) {
    return nullptr;
  }
  return name;
}

// The year range keeps %04u at exactly four digits, so year 2026 with rest "0101000000Z" becomes
// "20260101000000Z".
bool SetYear(ASN1_TIME* t, std::uint32_t year, const char* rest) {
  if (year < 1 || year > 9999) return false;
  char text[32];
  std::snprintf(text, sizeof text, "%04u%s", year, rest);
  // Picks UTCTime up to 2049 and GeneralizedTime after, as RFC 5280 asks.
  return ASN1_TIME_set_string_X509(t, text) == 1;
}

// Explicit validity times take precedence; otherwise the certificate runs from 1 January 00:00:00
// of start_year to 31 December 23:59:59 of end_year, in UTC.
bool SetValidity(X509* cert, const CertRequest& req) {
  if (req.validity) {
    return ASN1_TIME_set(X509_getm_notBefore(cert), req.validity->not_before) &&
           ASN1_TIME_set(X509_getm_notAfter(cert), req.validity->not_after);
  }
  return SetYear(X509_getm_notBefore(cert), req.start_year, "0101000000Z") &&
         SetYear(X509_getm_notAfter(cert), req.end_year, "1231235959Z");
}

bool AddClientAuth(X509* cert) {
  Ext ext(X509V3_EXT_nconf_nid(nullptr, nullptr, NID_ext_key_usage, "clientAuth"));
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

}  // namespace

vrn::Result<x509::Certificate> ReadPemCertificate(const std::string& path) {
  Bio bio(BIO_new_file(path.c_str(), "r"));
  x509::Certificate cert;
  if (bio) cert.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!cert) return {nullptr, vrn::Error::New("cannot read a PEM certificate from " + path)};
  return {std::move(cert), {}};
}

DeviceCertIssuer::DeviceCertIssuer(x509::Certificate card) : card_(std::move(card)) {}
DeviceCertIssuer::~DeviceCertIssuer() = default;

// The key is generated once and kept, so every certificate this issuer prepares carries the same
// device public key.
vrn::Error DeviceCertIssuer::EnsureDeviceKey() {
  if (!device_key_) device_key_.reset(EVP_EC_gen("P-256"));
  if (!device_key_) return Fail("cannot generate the device key");
  return {};
}

vrn::Result<TbsCert> DeviceCertIssuer::Prepare(const CertRequest& req) {
  if (auto err = EnsureDeviceKey()) return {{}, err};
  x509::Certificate cert(X509_new());
  Name subject = CommonName(req.subject_cn);
  // With a card certificate the issuer name is the card's subject and req.issuer_cn is ignored;
  // issuer then stays null and issuer_name borrows from card_, which X509_set_issuer_name copies.
  Name issuer = card_ ? nullptr : CommonName(req.issuer_cn);
  X509_NAME* issuer_name = card_ ? X509_get_subject_name(card_.get()) : issuer.get();
  if (!cert || !subject || !issuer_name) return {{}, Fail("bad subject or issuer name")};
  if (X509_set_version(cert.get(), X509_VERSION_3) != 1 || !SetRandomSerial(cert.get()) ||
      X509_set_issuer_name(cert.get(), issuer_name) != 1 ||
      X509_set_subject_name(cert.get(), subject.get()) != 1 || !SetValidity(cert.get(), req) ||
      X509_set_pubkey(cert.get(), device_key_.get()) != 1 || !AddClientAuth(cert.get())) {
    return {{}, Fail("cannot build the certificate")};
  }
  // Signing once fixes the ecdsa-with-SHA256 algorithm fields inside and
  // outside the to-be-signed part; the card's signature replaces this one.
  if (X509_sign(cert.get(), device_key_.get(), EVP_sha256()) <= 0) {
    return {{}, Fail("cannot set the signature algorithm")};
  }
  // i2d_re_X509_tbs encodes the to-be-signed part afresh instead of reusing an encoding cached by
  // the signing above, so the DER matches the fields as they now stand.
  TbsCert tbs{Der(cert.get(), [](X509* c, unsigned char** out) { return i2d_re_X509_tbs(c, out); }),
              {}};
  tbs.sha256 = Sha256(tbs.der);
  if (tbs.der.empty() || tbs.sha256.empty()) return {{}, Fail("cannot encode the certificate")};
  // Only a fully built certificate replaces pending_; any earlier failure leaves the previous
  // pending certificate and digest in place.
  pending_ = std::move(cert);
  pending_digest_ = tbs.sha256;
  return {std::move(tbs), {}};
}

// Verifies against the stored digest without rehashing, and on every failure returns before
// touching state, so a caller may retry with another signature for the same pending certificate.
vrn::Error DeviceCertIssuer::Complete(std::string_view signature) {
  if (!pending_) return Fail("nothing to sign");
  if (!card_) return Fail("no card certificate to check the signature");
  EVP_PKEY* card_key = X509_get0_pubkey(card_.get());
  PkeyCtx ctx(card_key ? EVP_PKEY_CTX_new(card_key, nullptr) : nullptr);
  auto sig = reinterpret_cast<const unsigned char*>(signature.data());
  auto digest = reinterpret_cast<const unsigned char*>(pending_digest_.data());
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 ||
      EVP_PKEY_verify(ctx.get(), sig, signature.size(), digest, pending_digest_.size()) != 1) {
    return Fail("bad signature");
  }
  const ASN1_BIT_STRING* current = nullptr;
  X509_get0_signature(&current, nullptr, pending_.get());
  // The bit string belongs to the certificate; its flags already say "no
  // unused bits" from the first signing.
  auto* bits = const_cast<ASN1_BIT_STRING*>(current);
  if (ASN1_BIT_STRING_set(bits, const_cast<unsigned char*>(sig),
                          static_cast<int>(signature.size())) != 1) {
    return Fail("cannot set the signature");
  }
  std::string der =
      Der(pending_.get(), [](X509* c, unsigned char** out) { return i2d_X509(c, out); });
  if (der.empty()) return Fail("cannot encode the certificate");
  // Clearing the pending state makes a second Complete for the same certificate fail with "nothing
  // to sign".
  certificate_ = std::move(der);
  pending_.reset();
  pending_digest_.clear();
  return {};
}

}  // namespace gatewaysim
