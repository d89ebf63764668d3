#include "vrncli/trust_pool.h"

#include "atecc108/opensc/pem.h"
#include "vrnconfig/vrnusb/der.h"

namespace vrncli {

bool TrustPool::AppendCertsFromPEM(std::string_view pem) {
  bool added = false;
  for (const opensc::PemBlock& block : opensc::PemBlocks(pem)) {
    if (block.type != "CERTIFICATE" || !block.headers.empty()) continue;
    auto [cert, err] = vrnusb::ParseCertificate(block.bytes);
    if (err) continue;
    Add(std::move(cert));
    added = true;
  }
  return added;
}

}  // namespace vrncli
