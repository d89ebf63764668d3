#include "x509/validity.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace x509 {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes the digits at the front of text off it and gives them.
std::string_view TakeDigits(std::string_view* text) {
  std::size_t n = 0;
  while (n < text->size() && IsDigit((*text)[n])) ++n;
  std::string_view digits = text->substr(0, n);
  text->remove_prefix(n);
  return digits;
}

// The two-digit number at digits[at].
int Two(std::string_view digits, std::size_t at) {
  return (digits[at] - '0') * 10 + (digits[at + 1] - '0');
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// MMDDhh[mm[ss]] after the year: a day of that year, an hour of the day, and
// minutes and seconds within a minute and an hour.
bool IsDateAndClock(std::string_view fields, int year) {
  int month = Two(fields, 0);
  if (month < 1 || month > 12) return false;
  int day = Two(fields, 2);
  if (day < 1 || day > DaysInMonth(month, year)) return false;
  if (Two(fields, 4) > 23) return false;
  for (std::size_t at = 6; at < fields.size(); at += 2) {
    if (Two(fields, at) > 59) return false;
  }
  return true;
}

// Z, or an offset from UTC of sign, hours and minutes; the minutes may be left
// out where hours_alone.
bool IsZone(std::string_view zone, bool hours_alone) {
  if (zone == "Z") return true;
  if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) return false;
  zone.remove_prefix(1);
  std::string_view digits = TakeDigits(&zone);
  if (!zone.empty()) return false;
  if (digits.size() == 2 && hours_alone) return Two(digits, 0) <= 23;
  return digits.size() == 4 && Two(digits, 0) <= 23 && Two(digits, 2) <= 59;
}

std::optional<std::uint32_t> UtcTimeYear(std::string_view text) {
  std::string_view digits = TakeDigits(&text);
  if ((digits.size() != 10 && digits.size() != 12) || !IsZone(text, false)) return std::nullopt;
  int yy = Two(digits, 0);
  int year = yy >= 50 ? 1900 + yy : 2000 + yy;
  if (!IsDateAndClock(digits.substr(2), year)) return std::nullopt;
  return year;
}

std::optional<std::uint32_t> GeneralizedTimeYear(std::string_view text) {
  std::string_view digits = TakeDigits(&text);
  if (digits.size() != 10 && digits.size() != 12 && digits.size() != 14) return std::nullopt;
  // A fraction of a second follows the seconds only.
  if (digits.size() == 14 && (text.starts_with('.') || text.starts_with(','))) {
    text.remove_prefix(1);
    if (TakeDigits(&text).empty()) return std::nullopt;
  }
  if (!text.empty() && !IsZone(text, true)) return std::nullopt;
  int year = Two(digits, 0) * 100 + Two(digits, 2);
  if (!IsDateAndClock(digits.substr(4), year)) return std::nullopt;
  return year;
}

// A certificate put together in memory may lack a time altogether.
std::optional<std::uint32_t> YearOrNothing(const ASN1_TIME* time) {
  if (time == nullptr) return std::nullopt;
  return StatedYear(*time);
}

vrn::Error NotWellFormed(const char* field) {
  return vrn::Error::New(std::string(field) + " is not a well-formed UTCTime or GeneralizedTime");
}

}  // namespace

std::optional<std::uint32_t> StatedYear(const ASN1_TIME& time) {
  std::string_view text(reinterpret_cast<const char*>(ASN1_STRING_get0_data(&time)),
                        static_cast<std::size_t>(ASN1_STRING_length(&time)));
  switch (ASN1_STRING_type(&time)) {
    case V_ASN1_UTCTIME:
      return UtcTimeYear(text);
    case V_ASN1_GENERALIZEDTIME:
      return GeneralizedTimeYear(text);
    default:
      return std::nullopt;
  }
}

vrn::Result<ValidityYears> StatedValidityYears(const X509& cert) {
  std::optional<std::uint32_t> start = YearOrNothing(X509_get0_notBefore(&cert));
  if (!start) return {{}, NotWellFormed("notBefore")};
  std::optional<std::uint32_t> end = YearOrNothing(X509_get0_notAfter(&cert));
  if (!end) return {{}, NotWellFormed("notAfter")};
  return {{*start, *end}, {}};
}

}  // namespace x509
