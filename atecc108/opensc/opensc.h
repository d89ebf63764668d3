// The smart-card signer: signs digests and reads the card's public key and
// certificate by running the OpenSC command-line tools.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/stream.h"
#include "vrnconfig/vrnusb/signer.h"
#include "x509/certificate.h"

namespace opensc {

// The signer configuration. Its operations never change it. It holds no
// writer: Public and Certificate are given the one for their failure lines
// at each call, so a record kept for the whole process points at nothing
// that may be gone.
struct OpenSC : vrnusb::Signer {
  std::string pgm_tool;   // path of pkcs15-tool
  std::string pgm_crypt;  // path of pkcs15-crypt
  std::string key_id;     // key and certificate object on the card
  std::string label;      // label of the signing key; no operation reads it
  // The card's user PIN, which the front end settles before it signs;
  // nullopt when none was supplied, and Sign then refuses. It goes to
  // pkcs15-crypt's standard input and nowhere else.
  std::optional<std::string> pin;

  OpenSC() = default;
  OpenSC(const OpenSC&) = default;
  OpenSC& operator=(const OpenSC&) = default;
  // Wipes the PIN.
  ~OpenSC() override;

  // The card's public key, or null after writing one line to diagnostics
  // (the program's standard error).
  x509::PublicKey Public(vrn::Writer& diagnostics) const;
  // The Signer interface's form, which the program never calls: with no
  // writer given, a failure is null alone.
  x509::PublicKey Public() const override;
  // The DER ECDSA signature of digest, which is signed as given. rand and
  // opts are not used: the card draws its own randomness.
  vrn::Result<std::string> Sign(vrnusb::RandomSource& rand, std::string_view digest,
                                const vrnusb::SignerOpts& opts) const override;
  // The card's certificate, or null after writing one line to diagnostics
  // (the program's standard error).
  x509::Certificate Certificate(vrn::Writer& diagnostics) const;
};

// The configuration of the Windows build, with no PIN.
OpenSC WindowsOpenSC();

// The configuration the program starts with: on Windows WindowsOpenSC with
// the tools on the system drive (the drive of the Windows directory); on
// other platforms the tools found on search_path, the value of PATH (absolute
// entries only; a tool not found keeps its bare name and fails to start as
// "file does not exist"). Either has no PIN.
OpenSC DefaultOpenSC(std::string_view search_path);

}  // namespace opensc
