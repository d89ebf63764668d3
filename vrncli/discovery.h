// Finding the serial port under which the gateway is attached.
#pragma once

#include <iostream>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace vrncli {

// Gives the gateway's port name (COM5 on Windows, a device path elsewhere),
// or the failure that ends the run. Entries of the system's listings that
// cannot be used are reported on `diagnostics`, one line each.
vrn::Result<std::string> discoverPort(std::ostream& diagnostics = std::cerr);

// The gateway's USB vendor ID, four upper-case hex digits, fixed when building.
std::string_view gatewayVendorId();

}  // namespace vrncli
