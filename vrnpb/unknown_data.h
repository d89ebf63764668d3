// A message's unknown data: the fields of a decoded input that its type does
// not define, in arrival order, each as its key in the shortest varint form
// followed by its value bytes exactly as they arrived.
//
// The library's own unknown-field set re-encodes what it keeps (a varint
// value sent as 85 00 would come back as 05), so the bytes are stored in that
// set as length-delimited entries under field number 0, which no field on the
// wire can have. The set travels with the message: copies and merges carry
// the bytes, and Reset drops them. Only the project's encoder and text
// rendering read the set; the library's serialiser must not be used on
// messages that hold such entries.
#pragma once

#include <string>
#include <string_view>

#include "google/protobuf/message.h"

namespace vrnpb {

// The unknown data of m (not of the messages nested in it). Entries that code
// added through the library's own interface count in their usual encoding.
std::string UnknownData(const google::protobuf::Message& m);

// Appends bytes, which must be whole encoded fields, to the unknown data of m.
void AppendUnknownData(google::protobuf::Message* m, std::string_view bytes);

}  // namespace vrnpb
