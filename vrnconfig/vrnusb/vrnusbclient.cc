#include "vrnconfig/vrnusb/vrnusbclient.h"

#include "vrnconfig/vrnusb/exchange.h"
#include "vrnpb/accessors.h"
#include "vrnpb/enums.h"

namespace vrnusb {
namespace {

constexpr std::string_view kServerSays = "server says: ";

vrn::Error NoInformation() {
  return vrn::Error::New("server response did not contain any information");
}

// One exchange on a port opened for it alone; the port closes on return.
vrn::Result<vrnpb::USBFRAME> SingleExchange(const Client& client, const vrnpb::USBFRAME& request) {
  Iface iface(client.reply_timeout);
  if (auto err = iface.Open(client.Dev)) return {{}, err};
  return Exchange(iface, request);
}

}  // namespace

vrn::Result<vrnpb::STATUS> Client::GetStatus() const {
  auto [reply, err] = SingleExchange(*this, NewRequest(vrnpb::USBFRAME_RequestMethod_STATUS_GET));
  if (err) return {{}, err};
  if (auto cerr = CheckResponse(reply, kServerSays)) return {{}, cerr};
  const vrnpb::STATUS* status = vrnpb::GetStatus(&reply);
  if (status == nullptr) return {{}, NoInformation()};
  vrnpb::STATUS copy;
  copy.CopyFrom(*status);
  return {std::move(copy), {}};
}

vrn::Result<vrnpb::CONFIG> Client::GetConfig() const {
  auto [reply, err] = SingleExchange(*this, NewRequest(vrnpb::USBFRAME_RequestMethod_CONFIG_GET));
  if (err) return {{}, err};
  if (auto cerr = CheckResponse(reply, kServerSays)) return {{}, cerr};
  const vrnpb::CONFIG* config = vrnpb::GetConfig(&reply);
  if (config == nullptr) return {{}, NoInformation()};
  vrnpb::CONFIG copy;
  copy.CopyFrom(*config);
  return {std::move(copy), {}};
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
