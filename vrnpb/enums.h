// The three enumerations of the gateway schema: their name and value tables,
// their texts, the field values that set them, their place in the schema
// descriptor, and the registry that finds their value tables by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "vrnpb/descriptor.h"
#include "vrnpb/vrnpb.pb.h"

namespace vrnpb {

using EnumNameTable = std::map<int32_t, std::string>;   // number to name
using EnumValueTable = std::map<std::string, int32_t>;  // name to number

// Built once at start-up, read-only afterwards; each pair is mutually inverse.
extern const EnumNameTable USBFRAME_RequestMethod_name;
extern const EnumValueTable USBFRAME_RequestMethod_value;
extern const EnumNameTable USBFRAME_ResponseCode_name;
extern const EnumValueTable USBFRAME_ResponseCode_value;
extern const EnumNameTable CMD_Operation_name;
extern const EnumValueTable CMD_Operation_value;

// The value's name, or its number in decimal ("7", "-1") when the enumeration
// does not name it.
std::string String(USBFRAME_RequestMethod v);
std::string String(USBFRAME_ResponseCode v);
std::string String(CMD_Operation v);

// The number to store in an enumeration field of a message, which the wire
// schema holds as int32: frame.set_requestmethod(Enum(USBFRAME_RequestMethod_CMD)).
constexpr int32_t Enum(USBFRAME_RequestMethod v) { return static_cast<int32_t>(v); }
constexpr int32_t Enum(USBFRAME_ResponseCode v) { return static_cast<int32_t>(v); }
constexpr int32_t Enum(CMD_Operation v) { return static_cast<int32_t>(v); }

// Path: the index of the enclosing message in file order, then the index of
// the enumeration among that message's enumerations. The value is not used.
DescriptorPath EnumDescriptor(USBFRAME_RequestMethod v);
DescriptorPath EnumDescriptor(USBFRAME_ResponseCode v);
DescriptorPath EnumDescriptor(CMD_Operation v);

// The value table registered under "vrnpb.USBFRAME_RequestMethod",
// "vrnpb.USBFRAME_ResponseCode" or "vrnpb.CMD_Operation"; nullptr for any
// other name.
const EnumValueTable* EnumValueMap(std::string_view registered_name);

}  // namespace vrnpb
