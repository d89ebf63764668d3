// Reading names of X.509 certificates, as the certificate exchange and its
// validation need them.
#pragma once

#include <openssl/x509.h>

#include <string>

namespace vrnusb {

// The last common name of name, in UTF-8 (the bytes as the certificate holds
// them when they cannot be converted); empty when it has none.
std::string LastCommonName(const X509_NAME* name);

}  // namespace vrnusb
