// The owners of parsed X.509 objects: a certificate and a public key.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace x509 {

struct EvpPkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
  void operator()(X509* c) const { X509_free(c); }
};
// A parsed public key or certificate; null means "nothing".
using PublicKey = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;
using Certificate = std::unique_ptr<X509, X509Free>;

}  // namespace x509
