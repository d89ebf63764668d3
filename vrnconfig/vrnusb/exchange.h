// The steps that every client operation shares: a new request, one exchange
// over an open Iface, and the response-code check.
#pragma once

#include <string_view>

#include "platform/error.h"
#include "vrnconfig/vrnusb/vrnusb.h"
#include "vrnpb/vrnpb.pb.h"

namespace vrnusb {

// The prefix of a failed status, configuration or upload reply.
inline constexpr std::string_view kServerSays = "server says: ";

// A request of kind method with no payload and no responseCode.
vrnpb::USBFRAME NewRequest(vrnpb::USBFRAME_RequestMethod method);

// Writes request and reads its reply; errors of either pass up unchanged.
vrn::Result<vrnpb::USBFRAME> Exchange(Iface& iface, const vrnpb::USBFRAME& request);

// Fails with prefix and the code's name ("7" outside the enumeration) unless
// the reply's responseCode is OK; an absent code reads as UNKNOWN_STATUS.
vrn::Error CheckResponse(const vrnpb::USBFRAME& reply, std::string_view prefix);

}  // namespace vrnusb
