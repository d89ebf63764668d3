/*
 * Adds to the pool each header-free CERTIFICATE block of a PEM text that parses as one
 * certificate, passing over every other block without failing.
 */
#include "x509/trust_pool.h"

#include "x509/der.h"
#include "x509/pem.h"

namespace x509 {

bool TrustPool::AppendCertsFromPEM(std::string_view pem) {
  bool added = false;
  for (const PemBlock& block : PemBlocks(pem)) {
    if (block.type != "CERTIFICATE" || !block.headers.empty()) continue;
    auto [cert, err] = ParseCertificate(block.bytes);
    if (err) continue;
    Add(std::move(cert));
    added = true;
  }
  return added;
}

}  // namespace x509
