// Reading names of X.509 certificates, as the certificate exchange and its
// validation need them.
#pragma once

#include <openssl/x509.h>

#include <string>

namespace x509 {

// The last common name of name, in UTF-8 (the bytes as the certificate holds
// them when they cannot be converted); empty when it has none.
std::string LastCommonName(const X509_NAME* name);

// The last common name of the certificate's subject, in UTF-8; empty when
// there is none.
std::string SubjectCommonName(const X509& cert);

}  // namespace x509
