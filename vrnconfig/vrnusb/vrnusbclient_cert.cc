// The certificate exchange: GENCERT, the signer, SIGNCERT; and GETCERT.
#include "vrnconfig/vrnusb/exchange.h"
#include "vrnconfig/vrnusb/vrnusbclient.h"
#include "vrnpb/accessors.h"
#include "x509/common_name.h"
#include "x509/der.h"
#include "x509/validity.h"

namespace vrnusb {
using x509::Certificate;
using x509::LastCommonName;
using x509::ParseCertificate;
using x509::StatedValidityYears;
using x509::ValidityYears;

namespace {

// Builds the GENCERT payload from the key, the issuer's last common name, and the validity years
// already read from cert.
vrnpb::GENCERT GencertFor(const X509& cert, ValidityYears years, std::uint32_t magic) {
  vrnpb::GENCERT gencert;
  gencert.set_magickey(magic);
  gencert.set_certformat(0);
  gencert.set_issuer(LastCommonName(X509_get_issuer_name(&cert)));
  gencert.set_startyear(years.start);
  gencert.set_endyear(years.end);
  return gencert;
}

}  // namespace

vrn::Error MissingCertKey() {
  return vrn::Error::New(
      "no certificate key in this build: configure it with -DVRNCLI_CERT_MAGIC=<key> (decimal, "
      "or hexadecimal after 0x) and build again");
}

// Runs GENCERT and SIGNCERT over one Iface. Any failure returns at once, and the Iface's
// destructor closes the port, so no SIGNCERT follows a failed GENCERT or a failed signature.
vrn::Error Client::GenerateCertificate(const Signer& signer, const X509& cert) const {
  // Checked before the port is opened, so nothing is sent without the key.
  if (!magic) return MissingCertKey();
  // So is a certificate whose validity years cannot be read as it states them.
  auto [years, yerr] = StatedValidityYears(cert);
  if (yerr) return vrn::Error::New("certificate: " + yerr.text());
  Iface iface(reply_timeout);
  if (auto err = iface.Open(Dev)) return err;

  vrnpb::USBFRAME gen = NewRequest(vrnpb::USBFRAME_RequestMethod_GENCERT);
  *gen.mutable_gencert() = GencertFor(cert, years, *magic);
  auto [raw, err] = Exchange(iface, gen);
  if (err) return err;
  // Each step's prefix names the step that failed, for example "GENCERT: " followed by the code's
  // name.
  if (auto cerr = CheckResponse(raw, "GENCERT: ")) return cerr;

  // The port stays open while the signer works.
  const std::string& digest = vrnpb::GetSha256(vrnpb::GetRawcert(&raw));
  // The digest is the sha256 field of the GENCERT reply's rawcert. It is signed as a SHA-256
  // digest, with the platform random source.
  auto [signature, serr] =
      signer.Sign(CryptoRandom(), digest, SignerOpts{SignerOpts::Hash::SHA256});
  if (serr) return serr;

  vrnpb::USBFRAME sign = NewRequest(vrnpb::USBFRAME_RequestMethod_SIGNCERT);
  // SIGNCERT carries the same key that GENCERT did.
  sign.mutable_signcert()->set_magickey(*magic);
  sign.mutable_signcert()->set_signature(signature);
  auto [done, derr] = Exchange(iface, sign);
  if (derr) return derr;
  return CheckResponse(done, "SIGNCERT: ");
}

vrn::Result<Certificate> Client::GetCertificate() const {
  Iface iface(reply_timeout);
  // Every failure path returns a nullptr certificate together with its error.
  if (auto err = iface.Open(Dev)) return {nullptr, err};
  auto [reply, err] = Exchange(iface, NewRequest(vrnpb::USBFRAME_RequestMethod_GETCERT));
  if (err) return {nullptr, err};
  if (auto cerr = CheckResponse(reply, "GETCERT: ")) return {nullptr, cerr};
  // The DER in the reply's rawcert goes to ParseCertificate, whose result, error included, is
  // returned as is.
  return ParseCertificate(vrnpb::GetCertData(vrnpb::GetRawcert(&reply)));
}

}  // namespace vrnusb
