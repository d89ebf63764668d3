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
}

}  // namespace vrncli
