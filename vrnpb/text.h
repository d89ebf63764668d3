// The text rendering of messages: one line per field, nested messages
// between "<" and ">", texts escaped byte by byte with octal escapes, and the
// fields unknown to the schema after the known ones.
#pragma once

#include <string>

#include "google/protobuf/message.h"
#include "platform/error.h"
#include "platform/stream.h"

namespace vrnpb {

// Writes the full rendering of msg (a CONFIG or a STATUS) to out through a
// 4096-byte buffer: out gets the buffer each time it fills and once more at
// the end. The first failed write stops the rendering and is returned
// unchanged; nothing more is written, so the output may end mid-line. A
// message without present and unknown fields writes nothing at all.
vrn::Error writeText(const google::protobuf::Message& msg, vrn::Writer& out);

// The one-line text form of any message: the same walk without indentation,
// without the blank after a field name's ':' or the line break after '<', and
// with every other line break written as one blank; unknown fields appear
// without their comment line. Enumeration fields show by name, or by number
// when the enumeration does not name it. "<nil>" for an absent message.
std::string String(const google::protobuf::Message* m);

}  // namespace vrnpb
