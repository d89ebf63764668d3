#include "vrnpb/enums.h"

#include <functional>

namespace vrnpb {
namespace {

EnumValueTable Invert(const EnumNameTable& names) {
  EnumValueTable values;
  for (const auto& [number, name] : names) values.emplace(name, number);
  return values;
}

std::string Text(const EnumNameTable& names, int32_t v) {
  auto it = names.find(v);
  return it != names.end() ? it->second : std::to_string(v);
}

DescriptorPath PathOf(const google::protobuf::EnumDescriptor* d) {
  return {fileDescriptor0, {d->containing_type()->index(), d->index()}};
}

}  // namespace

// The tables come first in this file so that the registry below, which is
// initialised after them, sees them built.
const EnumNameTable USBFRAME_RequestMethod_name = {
    {0, "UNKNOWN_METHOD"}, {1, "STATUS_GET"},   {2, "CONFIG_GET"},
    {3, "CONFIG_SET"},     {4, "CONFIG_RESET"}, {5, "FTP_GET"},
    {6, "FTP_POST"},       {7, "FTP_DELETE"},   {8, "CMD"},
    {9, "GENCERT"},        {10, "SIGNCERT"},    {11, "GETCERT"},
    {12, "FTP_UPDATE"},
};
const EnumValueTable USBFRAME_RequestMethod_value = Invert(USBFRAME_RequestMethod_name);

const EnumNameTable USBFRAME_ResponseCode_name = {
    {0, "UNKNOWN_STATUS"},      {1, "OK"}, {2, "ERROR_BAD_REQUEST"}, {3, "ERROR_FILE_NOT_FOUND"},
    {4, "ERROR_BAD_SIGNATURE"},
};
const EnumValueTable USBFRAME_ResponseCode_value = Invert(USBFRAME_ResponseCode_name);

const EnumNameTable CMD_Operation_name = {
    {0, "UNKNOWN_OPERATION"},
    {1, "REBOOT"},
    {2, "RESTART_APP"},
};
const EnumValueTable CMD_Operation_value = Invert(CMD_Operation_name);

std::string String(USBFRAME_RequestMethod v) { return Text(USBFRAME_RequestMethod_name, v); }
std::string String(USBFRAME_ResponseCode v) { return Text(USBFRAME_ResponseCode_name, v); }
std::string String(CMD_Operation v) { return Text(CMD_Operation_name, v); }

DescriptorPath EnumDescriptor(USBFRAME_RequestMethod) {
  return PathOf(USBFRAME_RequestMethod_descriptor());
}
DescriptorPath EnumDescriptor(USBFRAME_ResponseCode) {
  return PathOf(USBFRAME_ResponseCode_descriptor());
}
DescriptorPath EnumDescriptor(CMD_Operation) { return PathOf(CMD_Operation_descriptor()); }

namespace {

// Enumerations are registered under their type names (underscore-joined),
// not under the nested names of the schema descriptor.
const std::map<std::string, const EnumValueTable*, std::less<>> kEnumRegistry = {
    {"vrnpb.USBFRAME_RequestMethod", &USBFRAME_RequestMethod_value},
    {"vrnpb.USBFRAME_ResponseCode", &USBFRAME_ResponseCode_value},
    {"vrnpb.CMD_Operation", &CMD_Operation_value},
};

}  // namespace

const EnumValueTable* EnumValueMap(std::string_view registered_name) {
  auto it = kEnumRegistry.find(registered_name);
  return it != kEnumRegistry.end() ? it->second : nullptr;
}

}  // namespace vrnpb
