// Read access to every field of every gateway message. Each accessor takes a
// message that may be absent (nullptr) and yields the field's zero value when
// the message or the field is absent, so a caller can chain them from a reply
// to a field without testing anything on the way. Nothing is copied: texts,
// byte sequences, lists and nested messages are read in place.
#pragma once

#include <cstdint>
#include <string>

#include "vrnpb/vrnpb.pb.h"

namespace vrnpb {

using StringList = google::protobuf::RepeatedPtrField<std::string>;

// The zero values handed out for absent texts and lists; never destroyed, so
// references to them stay valid for the life of the process.
inline const std::string& EmptyString() {
  static const std::string* empty = new std::string();
  return *empty;
}
inline const StringList& EmptyStringList() {
  static const StringList* empty = new StringList();
  return *empty;
}

}  // namespace vrnpb

// GetXxx for every field of every message, made from the schema at build
// time: a text, byte sequence or list by reference, a nested message by
// pointer (nullptr when absent), a number or flag by value. The generated
// classes hold the enumeration fields as int32 so that numbers outside the
// enumeration stay in the field; the accessors give them typed.
#include "vrnpb/field_accessors.h"
