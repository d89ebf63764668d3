// Without the Windows registry: the port setting names the port, else sysfs
// is scanned.
#include "vrncli/discover_serial_posix.h"
#include "vrncli/discovery.h"

namespace vrncli {

vrn::Result<std::string> discoverPort(std::string_view portSetting, vrn::Writer& /*diagnostics*/) {
  return discoverPosixPort(portSetting, "/sys", gatewayVendorId());
}

}  // namespace vrncli
