/*
 * Marshal refuses to encode when a required field is unset and gives no bytes. Unmarshal empties
 * the target, decodes, and reports malformed input before any missing required field.
 */
#include "vrnpb/codec.h"

#include "vrnpb/required.h"
#include "vrnpb/wire_decode.h"
#include "vrnpb/wire_encode.h"

namespace vrnpb {
namespace {

vrn::Error RequiredNotSet(const std::string& path) {
  return vrn::Error::New("proto: required field \"" + path + "\" not set");
}

}  // namespace

vrn::Result<std::string> Marshal(const google::protobuf::Message& msg) {
  std::string missing = FirstMissingRequired(msg);
  if (!missing.empty()) return {{}, RequiredNotSet(missing)};
  return {EncodeWire(msg), {}};
}

vrn::Error Unmarshal(std::string_view data, google::protobuf::Message* msg) {
  msg->Clear();
  WireDecode decoded = DecodeWire(data, msg);
  if (decoded.malformed) {
    // Clearing again leaves no partly decoded fields behind after a failure.
    msg->Clear();
    return decoded.malformed;
  }
  if (!decoded.missing.empty()) return RequiredNotSet(decoded.missing);
  return {};
}

}  // namespace vrnpb
