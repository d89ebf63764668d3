// Reading an enumeration value from the JSON text of one value: a value name
// as a JSON string, or a number (which need not be named). Part of the
// library's interface; no command calls it.
#pragma once

#include <string_view>

#include "platform/error.h"
#include "vrnpb/vrnpb.pb.h"

namespace vrnpb {

// Each fills *field only on success. A string that names no value fails with
// "unrecognized enum USBFRAME_RequestMethod value \"x\""; a text that is
// neither a string nor a whole number within the signed 32-bit range fails
// with "cannot unmarshal `1.5` into enum USBFRAME_RequestMethod"; a malformed
// string fails with the JSON syntax error.
vrn::Error UnmarshalJSON(std::string_view json, USBFRAME_RequestMethod* field);
vrn::Error UnmarshalJSON(std::string_view json, USBFRAME_ResponseCode* field);
vrn::Error UnmarshalJSON(std::string_view json, CMD_Operation* field);

}  // namespace vrnpb
