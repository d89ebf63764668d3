// The encoder: fields in ascending number, present zero values included,
// lists unpacked, nested messages behind the shortest length, and each
// message's unknown data (vrnpb/unknown_data.h) unchanged after its fields.
#pragma once

#include <string>

#include "google/protobuf/message.h"

namespace vrnpb {

// The bytes of msg; required fields are not checked here.
std::string EncodeWire(const google::protobuf::Message& msg);

}  // namespace vrnpb
