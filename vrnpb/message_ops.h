// The operations that every gateway message type offers besides its accessors
// (vrnpb/accessors.h). google::protobuf::Message is the common interface
// through which the codec, the copy (MergeFrom into a new, empty message) and
// the renderings take any schema message. Part of the library's interface;
// no command calls these operations.
#pragma once

#include <concepts>

#include "google/protobuf/message.h"
#include "vrnpb/descriptor.h"

namespace vrnpb {

// Empties the message: every field absent, every list empty, no unknown data.
inline void Reset(google::protobuf::Message* m) { m->Clear(); }

// fileDescriptor0 and the message type's index in it (USBFRAME 0 ... SIGNCERT
// 10). The message itself is not read and may be absent.
template <std::derived_from<google::protobuf::Message> T>
DescriptorPath Descriptor(const T* /*m*/) {
  return {fileDescriptor0, {T::descriptor()->index()}};
}

}  // namespace vrnpb
