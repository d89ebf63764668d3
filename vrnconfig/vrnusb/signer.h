// What the gateway client needs of a signer, independent of any smart card.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace vrnusb {

struct EvpPkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
  void operator()(X509* c) const { X509_free(c); }
};
// A parsed public key or certificate; null means "nothing".
using PublicKey = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;
using Certificate = std::unique_ptr<X509, X509Free>;

// A source of randomness handed to a signer.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual vrn::Error Read(unsigned char* buf, std::size_t len) = 0;
};

// The platform's cryptographic random source.
RandomSource& CryptoRandom();

// Names the hash that produced the digest given to Sign.
struct SignerOpts {
  enum class Hash { SHA256 };
  Hash hash = Hash::SHA256;
};

class Signer {
 public:
  virtual ~Signer() = default;
  // The public key of the signing key, or null.
  virtual PublicKey Public() const = 0;
  // The signature over digest (DER ECDSA-Sig-Value for an ECDSA key).
  virtual vrn::Result<std::string> Sign(RandomSource& rand, std::string_view digest,
                                        const SignerOpts& opts) const = 0;
};

}  // namespace vrnusb
