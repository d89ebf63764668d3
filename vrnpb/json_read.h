// Reading a configuration from a user's JSON document.
#pragma once

#include "platform/error.h"
#include "platform/stream.h"
#include "vrnpb/vrnpb.pb.h"

namespace vrnpb {

// Reads the first JSON value of in into config, which the caller hands over
// empty. Takes from the stream only what it needs to find the end of that
// value (plus what one read brings); whatever follows is ignored.
//
// Errors: "EOF" for a stream without a value, "unexpected EOF" for one that
// ends inside the value, "invalid character ..." syntax errors, the stream's
// own read error unchanged, and "json: cannot unmarshal ..." for a value of
// the wrong kind. Syntax and stream errors come before anything is stored;
// after any error config may be partly filled and must not be used.
vrn::Error readConfigJSON(vrn::Reader& in, CONFIG* config);

}  // namespace vrnpb
