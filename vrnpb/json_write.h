// The JSON rendering: one line of compact JSON for a CONFIG, a STATUS or the
// link-code record, with fixed escapes (below) that users and scripts see.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/stream.h"
#include "vrnpb/vrnpb.pb.h"

namespace vrnpb {

// The record that get-link-code writes with its json flag. Its three members
// are always written, whatever their values.
struct LinkCodeRecord {
  std::string LinkCode;
  std::uint32_t Expiration = 0;
  std::string SerialNumber;
};

// Appends text as a JSON string: '"' and '\' behind a backslash, \n \r \t,
// other control bytes and '<', '>', '&' as \u00XX (lower-case hex), U+2028
// and U+2029 as \u2028 and \u2029, each byte that begins no well-formed
// UTF-8 sequence as \ufffd, everything else unchanged.
void AppendJSONString(std::string* out, std::string_view text);

// Appends the start of an object member, the name as a JSON string and ':',
// after a ',' unless it is the first member of the object just opened with
// '{' at the end of out.
void AppendJSONMemberName(std::string* out, std::string_view name);

// Write the rendering and one LF to out in a single write, whose error is
// returned unchanged. Present fields are written even when they hold their
// zero value; absent fields, empty lists and unknown fields are left out.
vrn::Error writeJSON(const CONFIG& config, vrn::Writer& out);
vrn::Error writeJSON(const STATUS& status, vrn::Writer& out);
vrn::Error writeJSON(const LinkCodeRecord& record, vrn::Writer& out);

}  // namespace vrnpb
