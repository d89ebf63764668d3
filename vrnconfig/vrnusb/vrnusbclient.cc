/*
 * Implements the simple client operations, each as one request and one reply on a port opened only
 * for that operation. SingleExchange opens an Iface with the client's reply_timeout and runs
 * Exchange; the Iface's destructor then closes the port on every return. Every reply goes through
 * CheckResponse. GetStatus and GetConfig prefix failures with kServerSays and, through Fetch, copy
 * out the requested part. SetConfig and the command calls add no prefix, and RebootCommand and
 * RestartAppCommand share command, which wraps a CMD in a CMD request.
 */
#include "vrnconfig/vrnusb/vrnusbclient.h"

#include "vrnconfig/vrnusb/exchange.h"
#include "vrnpb/accessors.h"
#include "vrnpb/enums.h"

namespace vrnusb {
namespace {

vrn::Error NoInformation() {
  return vrn::Error::New("server response did not contain any information");
}

// One exchange on a port opened for it alone; the port closes on return.
vrn::Result<vrnpb::USBFRAME> SingleExchange(const Client& client, const vrnpb::USBFRAME& request) {
  Iface iface(client.reply_timeout);
  // An open failure comes back unchanged, and nothing is sent.
  if (auto err = iface.Open(client.Dev)) return {{}, err};
  return Exchange(iface, request);
}

// Sends a request of kind method and returns a copy of the part of the reply
// that part reads; a reply without that part fails.
template <typename Part>
vrn::Result<Part> Fetch(const Client& client, vrnpb::USBFRAME_RequestMethod method,
                        const Part* (*part)(const vrnpb::USBFRAME*)) {
  auto [reply, err] = SingleExchange(client, NewRequest(method));
  if (err) return {{}, err};
  // The response code is checked before the part is looked up, so a failed reply reports its code
  // rather than missing information.
  if (auto cerr = CheckResponse(reply, kServerSays)) return {{}, cerr};
  const Part* found = part(&reply);
  if (found == nullptr) return {{}, NoInformation()};
  // The reply is local to this call, so its part is copied out before the reply goes away.
  Part copy;
  copy.CopyFrom(*found);
  return {std::move(copy), {}};
}

}  // namespace

vrn::Result<vrnpb::STATUS> Client::GetStatus() const {
  // Fetch calls vrnpb::GetStatus on the reply, and a null result fails with NoInformation.
  return Fetch(*this, vrnpb::USBFRAME_RequestMethod_STATUS_GET, vrnpb::GetStatus);
}

vrn::Result<vrnpb::CONFIG> Client::GetConfig() const {
  return Fetch(*this, vrnpb::USBFRAME_RequestMethod_CONFIG_GET, vrnpb::GetConfig);
}

vrn::Error Client::SetConfig(const vrnpb::CONFIG& config) const {
  vrnpb::USBFRAME request = NewRequest(vrnpb::USBFRAME_RequestMethod_CONFIG_SET);
  *request.mutable_config() = config;
  auto [reply, err] = SingleExchange(*this, request);
  if (err) return err;
  return CheckResponse(reply, "");
}

vrn::Error Client::RebootCommand() const {
  vrnpb::CMD cmd;
  cmd.set_operation(vrnpb::Enum(vrnpb::CMD_Operation_REBOOT));
  return command(cmd);
}

vrn::Error Client::RestartAppCommand() const {
  vrnpb::CMD cmd;
  cmd.set_operation(vrnpb::Enum(vrnpb::CMD_Operation_RESTART_APP));
  return command(cmd);
}

vrn::Result<std::string> Client::ExecuteCommand(const std::string& cmd) const {
  vrnpb::USBFRAME request = NewRequest(vrnpb::USBFRAME_RequestMethod_CMD);
  request.mutable_cmd()->set_shellcmd(cmd);
  auto [reply, err] = SingleExchange(*this, request);
  if (err) return {{}, err};
  if (auto cerr = CheckResponse(reply, "")) return {{}, cerr};
  return {vrnpb::GetShellResp(vrnpb::GetCmd(&reply)), {}};
}

vrn::Error Client::command(const vrnpb::CMD& cmd) const {
  vrnpb::USBFRAME request = NewRequest(vrnpb::USBFRAME_RequestMethod_CMD);
  *request.mutable_cmd() = cmd;
  auto [reply, err] = SingleExchange(*this, request);
  if (err) return err;
  return CheckResponse(reply, "");
}

}  // namespace vrnusb
