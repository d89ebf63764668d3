// The decoder: a walk over encoded bytes, driven by the message descriptors,
// that fills a message field by field, keeps the fields its type does not
// define as they arrived (vrnpb/unknown_data.h), and finds malformed input (a
// known field arriving with another wire type is malformed here, not unknown)
// and the path of a missing required field.
#pragma once

#include <string>
#include <string_view>

#include "google/protobuf/message.h"
#include "platform/error.h"

namespace vrnpb {

struct WireDecode {
  vrn::Error malformed;  // set when the bytes are not a well-formed encoding
  // The decoding path of the first missing required field ("Ftp.{Unknown}"),
  // empty when every required field occurred. Meaningful only when
  // malformed is not set.
  std::string missing;
};

// Decodes data into msg, which should be empty. After a malformed-input
// failure msg holds part of the input.
WireDecode DecodeWire(std::string_view data, google::protobuf::Message* msg);

}  // namespace vrnpb
