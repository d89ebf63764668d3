// The gateway client: each operation opens the port named by Dev, carries out
// its request and reply exchanges, and closes the port again on every path.
#pragma once

#include <openssl/x509.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/error.h"
#include "vrnconfig/vrnusb/signer.h"
#include "vrnconfig/vrnusb/vrnusb.h"
#include "vrnpb/vrnpb.pb.h"
#include "x509/certificate.h"

namespace vrnusb {

// The failure of GenerateCertificate in a client without its key.
vrn::Error MissingCertKey();

// How long update-app waits for the reply to its install request: the
// gateway answers only once the application is installed.
inline constexpr std::chrono::milliseconds kInstallReplyTimeout = std::chrono::minutes(2);

struct Client {
  std::string Dev;  // the gateway's serial port, e.g. COM5 or /dev/ttyACM0
  // How long each exchange waits for the next byte of a reply.
  std::chrono::milliseconds reply_timeout = kReplyTimeout;
  // The same for the reply to an install request (UpdateAppFile).
  std::chrono::milliseconds install_reply_timeout = kInstallReplyTimeout;
  // The certificate-command key (see cert_key.h); without it
  // GenerateCertificate fails before it opens the port.
  std::optional<std::uint32_t> magic = std::nullopt;

  vrn::Result<vrnpb::STATUS> GetStatus() const;
  vrn::Result<vrnpb::CONFIG> GetConfig() const;
  vrn::Error SetConfig(const vrnpb::CONFIG& config) const;
  vrn::Error RebootCommand() const;
  vrn::Error RestartAppCommand() const;
  // The gateway's output for the shell command line cmd. Part of the
  // library's interface; no command calls it.
  vrn::Result<std::string> ExecuteCommand(const std::string& cmd) const;

  // Uploads the local file in 2048-byte blocks, then a closing block.
  vrn::Error PostFile(const std::string& remoteFilename, const std::string& localFilename) const;
  // Downloads into the local file, which is created or emptied first.
  vrn::Error GetFile(const std::string& remoteFilename, const std::string& localFilename) const;
  // Asks the gateway to install an application file uploaded before.
  vrn::Error UpdateAppFile(const std::string& remoteFilename) const;

  // GENCERT from the card certificate cert, the returned digest signed by
  // signer, SIGNCERT with the signature: one opening of the port.
  vrn::Error GenerateCertificate(const Signer& signer, const X509& cert) const;
  // The gateway's certificate, parsed from exactly one DER certificate.
  vrn::Result<x509::Certificate> GetCertificate() const;

 private:
  vrn::Error command(const vrnpb::CMD& cmd) const;
};

}  // namespace vrnusb
