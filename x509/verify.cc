#include "x509/verify.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <memory>
#include <span>
#include <vector>

namespace x509 {
namespace {

struct StoreFree {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct StoreCtxFree {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};

vrn::Error VerifierError(int code) {
  ERR_clear_error();
  return vrn::Error::New(X509_verify_cert_error_string(code));
}

// A certificate without the extension allows every usage.
bool AllowsClientAuth(X509* cert) {
  return (X509_get_extended_key_usage(cert) & (XKU_SSL_CLIENT | XKU_ANYEKU)) != 0;
}

// The usage is checked here rather than through an OpenSSL purpose: the
// SSL-client purpose also demands key-usage bits and Netscape certificate
// types, which the extended key usage alone does not.
vrn::Error CheckChainForClientAuth(X509_STORE_CTX* ctx) {
  STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx);
  for (int i = 0; i < sk_X509_num(chain); ++i) {
    if (!AllowsClientAuth(sk_X509_value(chain, i))) {
      return VerifierError(X509_V_ERR_INVALID_PURPOSE);
    }
  }
  return {};
}

// One verification of cert with anchors as the trusted certificates.
vrn::Error VerifyAgainst(X509& cert, std::span<X509* const> anchors) {
  std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
  std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
  if (!store || !ctx) return VerifierError(X509_V_ERR_OUT_OF_MEM);
  for (X509* anchor : anchors) {
    if (X509_STORE_add_cert(store.get(), anchor) != 1) ERR_clear_error();  // a duplicate
  }
  // Every certificate of the pool is an anchor, also one that is not self-signed.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
  if (X509_STORE_CTX_init(ctx.get(), store.get(), &cert, nullptr) != 1) {
    return VerifierError(X509_V_ERR_UNSPECIFIED);
  }
  if (X509_verify_cert(ctx.get()) != 1) return VerifierError(X509_STORE_CTX_get_error(ctx.get()));
  return CheckChainForClientAuth(ctx.get());
}

// Whether the key of issuer made the signature of cert.
bool SignedBy(X509& cert, X509& issuer) {
  EVP_PKEY* key = X509_get0_pubkey(&issuer);
  bool signed_by = key != nullptr && X509_verify(&cert, key) == 1;
  ERR_clear_error();
  return signed_by;
}

}  // namespace

vrn::Error VerifyForClientAuth(X509& cert, const TrustPool& roots) {
  std::vector<X509*> anchors;
  for (const Certificate& root : roots.certs()) anchors.push_back(root.get());
  vrn::Error err = VerifyAgainst(cert, anchors);
  if (!err) return err;
  // The verifier takes the first anchor whose name fits as the issuer and
  // tries no other, so every anchor that may have issued cert gets a turn of
  // its own. The failure reported is that of an anchor whose key signed cert,
  // whatever the order of the pool; failing that, the verifier's first one.
  vrn::Error signer_err;
  for (X509* anchor : anchors) {
    if (X509_check_issued(anchor, &cert) != X509_V_OK) continue;
    vrn::Error alone = VerifyAgainst(cert, std::span<X509* const>(&anchor, 1));
    if (!alone) return alone;
    if (!signer_err && SignedBy(cert, *anchor)) signer_err = alone;
  }
  ERR_clear_error();
  return signer_err ? signer_err : err;
}

}  // namespace x509
