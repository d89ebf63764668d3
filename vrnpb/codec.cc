// Placeholder until the checked codec lands: plain libprotobuf calls.
#include "vrnpb/codec.h"

namespace vrnpb {

vrn::Result<std::string> Marshal(const google::protobuf::Message& msg) {
  std::string out;
  if (!msg.SerializePartialToString(&out)) return {{}, vrn::Error::New("proto: encoding failed")};
  return {std::move(out), {}};
}

vrn::Error Unmarshal(std::string_view data, google::protobuf::Message* msg) {
  msg->Clear();
  if (!msg->ParsePartialFromArray(data.data(), static_cast<int>(data.size())))
    return vrn::Error::New("proto: malformed input");
  return {};
}

}  // namespace vrnpb
