/*
 * Supplies the platform random source: OpenSSL's RAND_bytes behind the RandomSource interface,
 * with one shared instance for all callers.
 */
#include "vrnconfig/vrnusb/signer.h"

#include <openssl/rand.h>

#include <climits>

namespace vrnusb {
namespace {

class OpenSSLRandom : public RandomSource {
 public:
  vrn::Error Read(unsigned char* buf, std::size_t len) override {
    while (len > 0) {
      // RAND_bytes takes an int length, so larger requests are filled in pieces of at most INT_MAX
      // bytes.
      int n = len > INT_MAX ? INT_MAX : static_cast<int>(len);
      if (RAND_bytes(buf, n) != 1) return vrn::Error::New("the random source failed (RAND_bytes)");
      buf += n;
      len -= static_cast<std::size_t>(n);
    }
    return {};
  }
};

}  // namespace

RandomSource& CryptoRandom() {
  static OpenSSLRandom source;
  return source;
}

}  // namespace vrnusb
