// Parsing the DER form of a certificate or a public key. The bytes must hold
// exactly one object: bytes after it fail the parse.
#pragma once

#include <string_view>

#include "platform/error.h"
#include "x509/certificate.h"

namespace x509 {

// Failures carry the X.509 parser's own reason after "x509: " (for instance
// "x509: too long"), or "x509: trailing data".
vrn::Result<Certificate> ParseCertificate(std::string_view der);
// A SubjectPublicKeyInfo of any algorithm, with the failures above.
vrn::Result<PublicKey> ParsePublicKey(std::string_view der);

}  // namespace x509
