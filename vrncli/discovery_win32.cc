// On Windows the port is found in the registry, read through the system's own
// reg.exe: taken from the system directory, so that no search of the current
// directory or PATH can supply another program.
#include <string>
#include <vector>

#include "platform/process.h"
#include "vrncli/discover_serial_windows.h"
#include "vrncli/discovery.h"

namespace vrncli {

vrn::Result<std::string> DiscoverPort(std::string_view /*port_setting*/, vrn::Writer& diagnostics) {
  const std::string reg_path = vrn::SystemProgramPath("reg.exe");
  const RegistryQuery reg = [&reg_path](const std::vector<std::string>& args) {
    if (reg_path.empty()) {
      return vrn::Result<std::string>{{}, vrn::Error::New("the system directory is unknown")};
    }
    return vrn::RunProgram(reg_path, args, "");
  };
  return discoverUSBModem(reg, GatewayVendorId(), diagnostics);
}

}  // namespace vrncli
