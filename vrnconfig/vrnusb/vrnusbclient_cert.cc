// The certificate exchange: GENCERT, the signer, SIGNCERT; and GETCERT.
#include <openssl/asn1.h>

#include <ctime>

#include "vrnconfig/vrnusb/exchange.h"
#include "vrnconfig/vrnusb/vrnusbclient.h"
#include "vrnpb/accessors.h"
#include "x509/common_name.h"
#include "x509/der.h"

namespace vrnusb {
using x509::Certificate;
using x509::LastCommonName;
using x509::ParseCertificate;

namespace {

// The calendar year of t as the certificate states it (UTC).
std::uint32_t Year(const ASN1_TIME* t) {
  std::tm tm{};
  if (ASN1_TIME_to_tm(t, &tm) != 1) return 0;
  return static_cast<std::uint32_t>(tm.tm_year + 1900);
}

vrnpb::GENCERT GencertFor(const X509& cert, std::uint32_t magic) {
  vrnpb::GENCERT gencert;
  gencert.set_magickey(magic);
  gencert.set_certformat(0);
  gencert.set_issuer(LastCommonName(X509_get_issuer_name(&cert)));
  gencert.set_startyear(Year(X509_get0_notBefore(&cert)));
  gencert.set_endyear(Year(X509_get0_notAfter(&cert)));
  return gencert;
}

}  // namespace

vrn::Error MissingCertKey() {
  return vrn::Error::New(
      "no certificate key in this build: configure it with -DVRNCLI_CERT_MAGIC=<key> (decimal, "
      "or hexadecimal after 0x) and build again");
}

vrn::Error Client::GenerateCertificate(const Signer& signer, const X509& cert) const {
  // Checked before the port is opened, so nothing is sent without the key.
  if (!magic) return MissingCertKey();
  Iface iface(reply_timeout);
  if (auto err = iface.Open(Dev)) return err;

  vrnpb::USBFRAME gen = NewRequest(vrnpb::USBFRAME_RequestMethod_GENCERT);
  *gen.mutable_gencert() = GencertFor(cert, *magic);
  auto [raw, err] = Exchange(iface, gen);
  if (err) return err;
  if (auto cerr = CheckResponse(raw, "GENCERT: ")) return cerr;

  // The port stays open while the signer works.
  const std::string& digest = vrnpb::GetSha256(vrnpb::GetRawcert(&raw));
  auto [signature, serr] =
      signer.Sign(CryptoRandom(), digest, SignerOpts{SignerOpts::Hash::SHA256});
  if (serr) return serr;

  vrnpb::USBFRAME sign = NewRequest(vrnpb::USBFRAME_RequestMethod_SIGNCERT);
  sign.mutable_signcert()->set_magickey(*magic);
  sign.mutable_signcert()->set_signature(signature);
  auto [done, derr] = Exchange(iface, sign);
  if (derr) return derr;
  return CheckResponse(done, "SIGNCERT: ");
}

vrn::Result<Certificate> Client::GetCertificate() const {
  Iface iface(reply_timeout);
  if (auto err = iface.Open(Dev)) return {nullptr, err};
  auto [reply, err] = Exchange(iface, NewRequest(vrnpb::USBFRAME_RequestMethod_GETCERT));
  if (err) return {nullptr, err};
  if (auto cerr = CheckResponse(reply, "GETCERT: ")) return {nullptr, cerr};
  return ParseCertificate(vrnpb::GetCertData(vrnpb::GetRawcert(&reply)));
}

}  // namespace vrnusb
