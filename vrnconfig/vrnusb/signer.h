// What the gateway client needs of a signer, independent of any smart card.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "x509/certificate.h"

namespace vrnusb {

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
  virtual x509::PublicKey Public() const = 0;
  // The signature over digest (DER ECDSA-Sig-Value for an ECDSA key).
  virtual vrn::Result<std::string> Sign(RandomSource& rand, std::string_view digest,
                                        const SignerOpts& opts) const = 0;
};

}  // namespace vrnusb
