// Without the Windows registry: VRNCLI_PORT names the port, else sysfs is scanned.
#include <cstdlib>

#include "vrncli/discover_serial_posix.h"
#include "vrncli/discovery.h"

namespace vrncli {

vrn::Result<std::string> discoverPort(std::ostream& /*diagnostics*/) {
  return discoverPosixPort(std::getenv("VRNCLI_PORT"), "/sys", gatewayVendorId());
}

}  // namespace vrncli
