// The set of certificates that validate-cert trusts as anchors.
#pragma once

#include <string_view>
#include <vector>

#include "vrnconfig/vrnusb/signer.h"

namespace vrncli {

class TrustPool {
 public:
  void Add(vrnusb::Certificate cert) { certs_.push_back(std::move(cert)); }

  // Adds every PEM block of pem labelled "CERTIFICATE" that has no header
  // lines and whose content is exactly one X.509 certificate; other blocks,
  // malformed ones included, and text between blocks are passed over.
  // Whether at least one certificate was added.
  bool AppendCertsFromPEM(std::string_view pem);

  const std::vector<vrnusb::Certificate>& certs() const { return certs_; }

 private:
  std::vector<vrnusb::Certificate> certs_;
};

}  // namespace vrncli
