// Finding the serial port under which the gateway is attached.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/stream.h"

namespace vrncli {

// Gives the gateway's port name (COM5 on Windows, a device path elsewhere),
// or the failure that ends the run. Entries of the system's listings that
// cannot be used are reported on `diagnostics`, one line each. Elsewhere than
// on Windows a non-empty `portSetting` (VRNCLI_PORT, read at start-up) is the
// port; Windows always asks the registry.
vrn::Result<std::string> discoverPort(std::string_view portSetting, vrn::Writer& diagnostics);

// The gateway's USB vendor ID, four upper-case hex digits, fixed when building.
std::string_view gatewayVendorId();

}  // namespace vrncli
