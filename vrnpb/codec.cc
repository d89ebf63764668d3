#include "vrnpb/codec.h"

#include <limits>

#include "vrnpb/required.h"
#include "vrnpb/wire_check.h"

namespace vrnpb {
namespace {

vrn::Error RequiredNotSet(const std::string& path) {
  return vrn::Error::New("proto: required field \"" + path + "\" not set");
}

}  // namespace

vrn::Result<std::string> Marshal(const google::protobuf::Message& msg) {
  std::string missing = FirstMissingRequired(msg);
  if (!missing.empty()) return {{}, RequiredNotSet(missing)};
  // The generated serialiser writes fields in ascending number, present zero
  // values included, and the unknown data after them.
  std::string out;
  if (!msg.SerializePartialToString(&out))
    return {{}, vrn::Error::New("proto: message too large to encode")};
  return {std::move(out), {}};
}

vrn::Error Unmarshal(std::string_view data, google::protobuf::Message* msg) {
  msg->Clear();
  // The library's parser takes a known field with another wire type as
  // unknown data and names no missing field, so the bytes are checked first.
  WireCheck check = CheckWire(data, msg->GetDescriptor());
  if (check.malformed) return check.malformed;
  if (data.size() > static_cast<size_t>(std::numeric_limits<int>::max()) ||
      !msg->ParsePartialFromArray(data.data(), static_cast<int>(data.size()))) {
    msg->Clear();
    return vrn::Error::New("proto: malformed input");
  }
  if (!check.missing.empty()) return RequiredNotSet(check.missing);
  return {};
}

}  // namespace vrnpb
