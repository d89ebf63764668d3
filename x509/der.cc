/*
 * Parses exactly one DER certificate or SubjectPublicKeyInfo with OpenSSL's d2i functions, turning
 * a failure into a vrn::Error prefixed with "x509: ", and refuses bytes left after the object.
 */
#include "x509/der.h"

#include <openssl/err.h>

#include <string>

namespace x509 {
namespace {

// The parser's reason for the failure at the head of the queue, which is
// emptied.
vrn::Error ParseError(const char* what) {
  // Falls back to the caller's text when the queue is empty or the code has no reason string.
  unsigned long code = ERR_peek_error();
  const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
  ERR_clear_error();
  return vrn::Error::New(std::string("x509: ") + (reason ? reason : what));
}

template <typename Ptr, typename D2i>
vrn::Result<Ptr> ParseOne(std::string_view der, D2i d2i, const char* malformed) {
  // Stale errors are cleared first, so ParseError reports this parse's reason and not an earlier
  // one.
  ERR_clear_error();
  const auto* begin = reinterpret_cast<const unsigned char*>(der.data());
  const unsigned char* p = begin;
  Ptr parsed(d2i(nullptr, &p, static_cast<long>(der.size())));
  if (!parsed) return {nullptr, ParseError(malformed)};
  // d2i moves p past the object it read; if p stops short of the end, bytes remain.
  if (p != begin + der.size()) return {nullptr, vrn::Error::New("x509: trailing data")};
  return {std::move(parsed), {}};
}

}  // namespace

vrn::Result<Certificate> ParseCertificate(std::string_view der) {
  return ParseOne<Certificate>(der, d2i_X509, "malformed certificate");
}

vrn::Result<PublicKey> ParsePublicKey(std::string_view der) {
  return ParseOne<PublicKey>(der, d2i_PUBKEY, "malformed public key");
}

}  // namespace x509
