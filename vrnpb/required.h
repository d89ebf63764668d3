// The required-field rule of encoding: the first absent required field met
// when the fields are visited in ascending number, each present nested
// message in full at its place.
#pragma once

#include <string>

#include "google/protobuf/message.h"

namespace vrnpb {

// The path of that field ("Config.Factory.MagicKey"), or empty when every
// required field at every depth is present.
std::string FirstMissingRequired(const google::protobuf::Message& m);

}  // namespace vrnpb
