// Reading the validity times of X.509 certificates as they are written.
#pragma once

#include <openssl/asn1.h>
#include <openssl/x509.h>

#include <cstdint>
#include <optional>

#include "platform/error.h"

namespace x509 {

// The calendar year that time states, taken from its text as written, with
// no conversion to UTC: a UTCTime's two digits, 50 to 99 being 19xx and 00 to
// 49 20xx, or a GeneralizedTime's four. Nothing when time is not a
// well-formed UTCTime (YYMMDDhhmm[ss], then Z or +hhmm or -hhmm) or
// GeneralizedTime (YYYYMMDDhh[mm[ss[.fraction]]], then optionally Z, +hh[mm]
// or -hh[mm]) whose date exists and whose clock and offset are in range.
std::optional<std::uint32_t> StatedYear(const ASN1_TIME& time);

struct ValidityYears {
  std::uint32_t start = 0;  // of notBefore
  std::uint32_t end = 0;    // of notAfter
};

// The years that cert's notBefore and notAfter state. Fails with
// "notBefore is not a well-formed UTCTime or GeneralizedTime" (or notAfter).
vrn::Result<ValidityYears> StatedValidityYears(const X509& cert);

}  // namespace x509
