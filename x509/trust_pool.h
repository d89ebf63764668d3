// The set of certificates that validate-cert trusts as anchors.
#pragma once

#include <string_view>
#include <vector>

#include "x509/certificate.h"

namespace x509 {

class TrustPool {
 public:
  void Add(Certificate cert) { certs_.push_back(std::move(cert)); }

  // Adds every PEM block of pem labelled "CERTIFICATE" that has no header
  // lines and whose content is exactly one X.509 certificate; other blocks,
  // malformed ones included, and text between blocks are passed over.
  // Whether at least one certificate was added.
  bool AppendCertsFromPEM(std::string_view pem);

  const std::vector<Certificate>& certs() const { return certs_; }

 private:
  std::vector<Certificate> certs_;
};

}  // namespace x509
