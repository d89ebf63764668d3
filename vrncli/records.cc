#include "vrncli/records.h"

#include <utility>

#include "platform/environment.h"

namespace vrncli {
namespace {

// The environment variable's value, empty when it is unset.
std::string Setting(const char* name) { return vrn::EnvironmentValue(name).value_or(""); }

}  // namespace

vrnusb::Client client;
opensc::OpenSC openSC;
std::string port_setting;

void StartUp(std::optional<std::uint32_t> cert_key) {
  port_setting = Setting("VRNCLI_PORT");
  client.magic = cert_key;
  openSC = opensc::DefaultOpenSC(Setting("PATH"));
  // Set but empty is a PIN too: an empty first line for pkcs15-crypt.
  if (auto pin = vrn::EnvironmentValue("VRNCLI_PIN")) openSC.pin = std::move(*pin);
}

}  // namespace vrncli
