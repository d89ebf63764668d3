// Binary encoding and decoding of the gateway messages.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"
#include "vrnpb/vrnpb.pb.h"

namespace vrnpb {

// Encodes msg; fails with "proto: required field \"Path\" not set" when a
// required field is absent anywhere in it, and then gives no bytes.
vrn::Result<std::string> Marshal(const google::protobuf::Message& msg);

// Empties msg, then fills it from data. Fails on malformed input or a missing
// required field ("proto: required field \"Ftp.{Unknown}\" not set").
vrn::Error Unmarshal(std::string_view data, google::protobuf::Message* msg);

}  // namespace vrnpb
