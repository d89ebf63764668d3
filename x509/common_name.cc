/*
 * Finds the last commonName attribute of an X.509 name and returns it as UTF-8, or as the stored
 * bytes when conversion fails; SubjectCommonName applies this to a certificate's subject.
 */
#include "x509/common_name.h"

#include <openssl/err.h>

namespace x509 {

std::string LastCommonName(const X509_NAME* name) {
  int last = -1;
  // Each call searches past index i, so the loop ends holding the highest index: a name with two
  // CNs yields the second.
  for (int i = -1; (i = X509_NAME_get_index_by_NID(name, NID_commonName, i)) >= 0;) last = i;
  if (last < 0) return "";
  const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, last));
  unsigned char* utf8 = nullptr;
  int len = ASN1_STRING_to_UTF8(&utf8, value);
  // The failed conversion's error is cleared so it does not surface in a later OpenSSL call.
  if (len < 0) {
    ERR_clear_error();
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                       static_cast<std::size_t>(ASN1_STRING_length(value)));
  }
  std::string out(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(len));
  OPENSSL_free(utf8);
  return out;
}

std::string SubjectCommonName(const X509& cert) {
  return LastCommonName(X509_get_subject_name(&cert));
}

}  // namespace x509
