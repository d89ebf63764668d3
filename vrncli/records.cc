#include "vrncli/records.h"

#include <cstdlib>

namespace vrncli {

vrnusb::Client client;
opensc::OpenSC openSC;
std::string portSetting;

void StartUp(std::optional<std::uint32_t> certKey, vrn::Writer& diagnostics) {
  const char* port = std::getenv("VRNCLI_PORT");
  portSetting = port != nullptr ? port : "";
  client.magic = certKey;
  openSC = opensc::DefaultOpenSC();
  openSC.diagnostics = &diagnostics;
  // Set but empty is a PIN too: an empty first line for pkcs15-crypt.
  if (const char* pin = std::getenv("VRNCLI_PIN")) openSC.pin = pin;
}

}  // namespace vrncli
