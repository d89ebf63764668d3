/*
 * Builds a request frame that carries only its method, sends it and reads back one reply frame
 * through the interface, and turns a response code other than OK into an error named after the
 * code, after the caller's prefix.
 */
#include "vrnconfig/vrnusb/exchange.h"

#include <string>

#include "vrnpb/accessors.h"
#include "vrnpb/enums.h"

namespace vrnusb {

vrnpb::USBFRAME NewRequest(vrnpb::USBFRAME_RequestMethod method) {
  vrnpb::USBFRAME request;
  request.set_requestmethod(vrnpb::Enum(method));
  return request;
}

vrn::Result<vrnpb::USBFRAME> Exchange(Iface& iface, const vrnpb::USBFRAME& request) {
  if (auto err = iface.WriteFrame(request)) return {{}, err};
  return iface.ReadFrame();
}

vrn::Error CheckResponse(const vrnpb::USBFRAME& reply, std::string_view prefix) {
  vrnpb::USBFRAME_ResponseCode code = vrnpb::GetResponseCode(&reply);
  if (code == vrnpb::USBFRAME_ResponseCode_OK) return {};
  return vrn::Error::New(std::string(prefix) + vrnpb::String(code));
}

}  // namespace vrnusb
