// The bodies of gen-cert, get-cert and validate-cert.
#include <openssl/crypto.h>
#include <openssl/x509.h>

#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/terminal.h"
#include "vrncli/commands.h"
#include "vrncli/records.h"
#include "vrnpb/accessors.h"
#include "x509/common_name.h"
#include "x509/pem.h"
#include "x509/trust_pool.h"
#include "x509/validity.h"
#include "x509/verify.h"

namespace vrncli {
using x509::EncodePem;
using x509::SubjectCommonName;
using x509::TrustPool;
using x509::VerifyForClientAuth;

namespace {

// pkcs15-crypt reads the PIN up to the first LF: with a line end inside, the
// card would be offered a wrong PIN, a try against its retry limit, and the
// rest would go in front of the digest; a CR would be taken as part of it.
// The refusal names where the PIN came from, never the PIN.
vrn::Error RefuseLineEnd(std::string_view pin, std::string_view source) {
  if (pin.find_first_of("\r\n") == std::string_view::npos) return {};
  return vrn::Error::New("smart card PIN refused: " + std::string(source) +
                         " holds a line end (CR or LF)");
}

// Gives signer a PIN when it has none: what the user types at the terminal's
// prompt. Without a terminal, or when it cannot be read, there is none.
vrn::Error SettlePin(opensc::OpenSC* signer) {
  // A PIN that the signer has at this point came from VRNCLI_PIN.
  if (signer->pin) return RefuseLineEnd(*signer->pin, "VRNCLI_PIN");
  auto [typed, err] = vrn::ReadSecretFromTerminal("Smart card PIN: ");
  if (err) return vrn::Error::New("no smart card PIN: " + err.text());
  if (!typed) {
    return vrn::Error::New(
        "no smart card PIN: set VRNCLI_PIN, or run gen-cert on a terminal to be asked for it");
  }
  signer->pin = *typed;
  OPENSSL_cleanse(typed->data(), typed->size());
  return RefuseLineEnd(*signer->pin, "the PIN typed at the prompt");
}

vrn::Error NoCardCertificate() {
  return vrn::Error::New("Unable to retrieve certificate for Smart Card");
}

vrn::Result<std::string> ReadWholeFile(const std::string& path) {
  auto [file, err] = vrn::OpenForReading(path);
  if (err) return {"", err};
  std::string text;
  char buf[8192];
  for (;;) {
    auto [n, rerr] = file->Read(buf, sizeof buf);
    if (rerr) return {"", rerr};
    if (n == 0) break;
    text.append(buf, n);
  }
  return {std::move(text), file->Close()};
}

std::string Der(X509& cert) {
  unsigned char* der = nullptr;
  int len = i2d_X509(&cert, &der);
  if (len <= 0) return "";
  std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(len));
  OPENSSL_free(der);
  return bytes;
}

// The gateway's certificate; "Empty Certificate" when it gives none.
vrn::Result<x509::Certificate> GatewayCertificate() {
  auto [cert, err] = client.GetCertificate();
  if (err) return {nullptr, err};
  if (!cert) return {nullptr, vrn::Error::New("Empty Certificate")};
  return {std::move(cert), {}};
}

// The anchors: the certificates of the PEM file at path, or else the card's
// (the signer writes its failure line to diagnostics).
vrn::Result<TrustPool> Roots(const std::string& path, vrn::Writer& diagnostics) {
  TrustPool roots;
  if (path.empty()) {
    x509::Certificate card = openSC.Certificate(diagnostics);
    if (!card) return {std::move(roots), NoCardCertificate()};
    roots.Add(std::move(card));
    return {std::move(roots), {}};
  }
  auto [pem, err] = ReadWholeFile(path);
  if (err) return {std::move(roots), vrn::Error::New("Couldn't Read Cert File: " + err.text())};
  if (!roots.AppendCertsFromPEM(pem)) {
    return {std::move(roots), vrn::Error::New("Certificate PEM file not OK: " + path)};
  }
  return {std::move(roots), {}};
}

}  // namespace

vrn::Error genCert(vrn::Writer& diagnostics) {
  // A build without the key cannot provision: the card is not even read.
  if (!client.magic) return vrnusb::MissingCertKey();
  x509::Certificate card = openSC.Certificate(diagnostics);
  if (!card) return NoCardCertificate();
  // A card certificate whose validity times are not well formed ends the
  // command before the PIN is asked for.
  if (auto err = x509::StatedValidityYears(*card).err) {
    return vrn::Error::New("smart card certificate: " + err.text());
  }
  // Settled before the port is opened: without a PIN nothing is sent.
  opensc::OpenSC signer = openSC;
  if (auto err = SettlePin(&signer)) return err;
  return client.GenerateCertificate(signer, *card);
}

vrn::Error getCert(vrn::Writer& out) {
  auto [cert, err] = GatewayCertificate();
  if (err) return err;
  return out.Write(EncodePem("CERTIFICATE", Der(*cert)));
}

vrn::Error validateCert(const cliapp::Context& ctx) {
  auto [roots, rerr] = Roots(ctx.String("cert"), ctx.err());
  if (rerr) return rerr;
  auto [cert, cerr] = GatewayCertificate();
  if (cerr) return cerr;
  if (auto verr = VerifyForClientAuth(*cert, roots)) {
    (void)ctx.out().Write("Invalid\n");
    return verr;
  }
  // The status is asked for only once the certificate is trusted.
  auto [status, serr] = client.GetStatus();
  if (serr) return vrn::Error::New("Unable to get Status from Gateway");
  const std::string common_name = SubjectCommonName(*cert);
  const std::string& serial = vrnpb::GetSerialNumber(&status);
  if (!common_name.starts_with(serial)) {
    (void)ctx.out().Write("Invalid\n");
    return vrn::Error::New(common_name + " does not begin with " + serial);
  }
  (void)ctx.out().Write("Valid\n");
  return {};
}

}  // namespace vrncli
