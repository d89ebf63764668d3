// The device certificate of the simulated gateway's security chip: built
// from a GENCERT request, signed outside (by the card), assembled here.
#pragma once

#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "tools/gateway-sim/gateway_sim.h"
#include "x509/certificate.h"

namespace gatewaysim {

struct CertRequest {
  std::string issuer_cn{};  // used when there is no card certificate
  std::uint32_t start_year = 0;
  std::uint32_t end_year = 0;
  std::string subject_cn{};
  std::optional<Validity> validity{};  // replaces the years when set
};

// The to-be-signed part of a certificate and its SHA-256 digest.
struct TbsCert {
  std::string der{};
  std::string sha256{};
};

class DeviceCertIssuer {
 public:
  // card: the card certificate, or null when none was given.
  explicit DeviceCertIssuer(x509::Certificate card);
  DeviceCertIssuer(const DeviceCertIssuer&) = delete;
  DeviceCertIssuer& operator=(const DeviceCertIssuer&) = delete;
  ~DeviceCertIssuer();

  // Builds a new pending certificate for req, with the device key.
  vrn::Result<TbsCert> Prepare(const CertRequest& req);
  bool pending() const { return pending_ != nullptr; }
  const X509* pending_certificate() const { return pending_.get(); }
  // Checks signature (DER ECDSA-Sig-Value over the pending digest) against
  // the card key; on success the pending certificate becomes the device's.
  vrn::Error Complete(std::string_view signature);
  // The device certificate in DER, empty before the first Complete.
  const std::string& certificate() const { return certificate_; }

 private:
  vrn::Error EnsureDeviceKey();

  x509::Certificate card_;
  std::unique_ptr<EVP_PKEY, x509::EvpPkeyFree> device_key_;  // the chip's key pair
  x509::Certificate pending_;
  std::string pending_digest_;
  std::string certificate_;
};

// Reads one PEM certificate from path.
vrn::Result<x509::Certificate> ReadPemCertificate(const std::string& path);

}  // namespace gatewaysim
