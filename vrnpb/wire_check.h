// A walk over encoded bytes, driven by the message descriptors, that finds
// what the library's parser lets through or treats differently: malformed
// input (a known field arriving with another wire type is malformed here, not
// an unknown field) and the path of a missing required field.
#pragma once

#include <string>
#include <string_view>

#include "google/protobuf/descriptor.h"
#include "platform/error.h"

namespace vrnpb {

struct WireCheck {
  vrn::Error malformed;  // set when the bytes are not a well-formed encoding
  // The decoding path of the first missing required field ("Ftp.{Unknown}"),
  // empty when every required field occurred. Meaningful only when
  // malformed is not set.
  std::string missing;
};

WireCheck CheckWire(std::string_view data, const google::protobuf::Descriptor* type);

}  // namespace vrnpb
