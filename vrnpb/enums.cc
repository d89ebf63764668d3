#include "vrnpb/enums.h"

#include <functional>
#include <string>

namespace vrnpb {
namespace {

EnumNameTable NamesOf(const google::protobuf::EnumDescriptor* d) {
  EnumNameTable names;
  for (int i = 0; i < d->value_count(); ++i) {
    names.emplace(d->value(i)->number(), d->value(i)->name());
  }
  return names;
}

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
// initialised after them, sees them built. They are read from the schema's
// descriptors, which build themselves on first use.
const EnumNameTable USBFRAME_RequestMethod_name = NamesOf(USBFRAME_RequestMethod_descriptor());
const EnumValueTable USBFRAME_RequestMethod_value = Invert(USBFRAME_RequestMethod_name);
const EnumNameTable USBFRAME_ResponseCode_name = NamesOf(USBFRAME_ResponseCode_descriptor());
const EnumValueTable USBFRAME_ResponseCode_value = Invert(USBFRAME_ResponseCode_name);
const EnumNameTable CMD_Operation_name = NamesOf(CMD_Operation_descriptor());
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

// Enumerations are registered under their type names (underscore-joined:
// vrnpb.USBFRAME_RequestMethod), not under the nested names of the schema
// descriptor (vrnpb.USBFRAME.RequestMethod).
std::string RegisteredName(const google::protobuf::EnumDescriptor* d) {
  return d->file()->package() + "." + d->containing_type()->name() + "_" + d->name();
}

const std::map<std::string, const EnumValueTable*, std::less<>> kEnumRegistry = {
    {RegisteredName(USBFRAME_RequestMethod_descriptor()), &USBFRAME_RequestMethod_value},
    {RegisteredName(USBFRAME_ResponseCode_descriptor()), &USBFRAME_ResponseCode_value},
    {RegisteredName(CMD_Operation_descriptor()), &CMD_Operation_value},
};

}  // namespace

const EnumValueTable* EnumValueMap(std::string_view registered_name) {
  auto it = kEnumRegistry.find(registered_name);
  return it != kEnumRegistry.end() ? it->second : nullptr;
}

}  // namespace vrnpb
