/*
 * Reads a JSON value into one of three enumeration fields. A quoted name is validated, unquoted
 * and looked up in the enumeration's value table. Anything else must be valid JSON that, once
 * surrounding JSON whitespace is trimmed, is a plain decimal integer within int32. Errors name the
 * enumeration type, and the field is written only when reading succeeds.
 */
#include "vrnpb/enum_json.h"

#include <cstdint>
#include <string>

#include "unicode/quote.h"
#include "vrnpb/enums.h"
#include "vrnpb/json_scan.h"

namespace vrnpb {
namespace {

// A whole number within the signed 32-bit range, as JSON writes one.
bool ParseInt32(std::string_view text, int32_t* v) {
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // Ten digits is the most int32 needs, and the cap keeps the int64 accumulator from overflowing
  // before the range check. For example, 3000000000 passes the length test but fails the range
  // test.
  if (text.empty() || text.size() > 10) return false;
  std::int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (negative) n = -n;
  if (n < INT32_MIN || n > INT32_MAX) return false;
  *v = static_cast<int32_t>(n);
  return true;
}

std::string_view TrimJSONSpace(std::string_view s) {
  while (!s.empty() && IsJSONSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsJSONSpace(s.back())) s.remove_suffix(1);
  return s;
}

vrn::Result<int32_t> ReadEnum(std::string_view json, const EnumValueTable& values,
                              const std::string& type) {
  // A leading quote selects the name path. Whitespace before a quote fails instead, because the
  // number path then sees a non-digit.
  if (!json.empty() && json[0] == '"') {
    if (vrn::Error err = ValidateJSON(json)) return {0, err};
    std::string name = UnquoteJSON(json);
    auto it = values.find(name);
    if (it == values.end()) {
      return {0,
              vrn::Error::New("unrecognized enum " + type + " value " + vrn::QuoteLiteral(name))};
    }
    return {it->second, {}};
  }
  int32_t v;
  if (ValidateJSON(json) || !ParseInt32(TrimJSONSpace(json), &v)) {
    return {0, vrn::Error::New("cannot unmarshal " + vrn::BackquoteOrQuote(json) + " into enum " +
                               type)};
  }
  return {v, {}};
}

template <typename Enum>
vrn::Error Unmarshal(std::string_view json, const EnumValueTable& values, const std::string& type,
                     Enum* field) {
  auto [v, err] = ReadEnum(json, values, type);
  if (!err) *field = static_cast<Enum>(v);
  return err;
}

}  // namespace

vrn::Error UnmarshalJSON(std::string_view json, USBFRAME_RequestMethod* field) {
  return Unmarshal(json, USBFRAME_RequestMethod_value, "USBFRAME_RequestMethod", field);
}

vrn::Error UnmarshalJSON(std::string_view json, USBFRAME_ResponseCode* field) {
  return Unmarshal(json, USBFRAME_ResponseCode_value, "USBFRAME_ResponseCode", field);
}

vrn::Error UnmarshalJSON(std::string_view json, CMD_Operation* field) {
  return Unmarshal(json, CMD_Operation_value, "CMD_Operation", field);
}

}  // namespace vrnpb
