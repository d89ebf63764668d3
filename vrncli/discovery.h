// Finding the serial port under which the gateway is attached.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/stream.h"

namespace vrncli {

// Gives the gateway's port name (COM5 on Windows, a device path elsewhere),
// or the failure that ends the run. Entries of the system's listings that
// cannot be used are reported on `diagnostics`, one line each. Elsewhere than
// on Windows a non-empty `port_setting` (VRNCLI_PORT, read at start-up) is the
// port; Windows always asks the registry (discover_serial_windows.h).
vrn::Result<std::string> DiscoverPort(std::string_view port_setting, vrn::Writer& diagnostics);

// The gateway's USB vendor ID, four upper-case hex digits, fixed when building.
std::string_view GatewayVendorId();

// Not on Windows: DiscoverPort's search, with the root of sysfs given.
// The port named by `port_setting` when it is not empty; otherwise
// FindSysfsPort(sys_root, vendor_id).
vrn::Result<std::string> DiscoverPosixPort(std::string_view port_setting,
                                           const std::filesystem::path& sys_root,
                                           std::string_view vendor_id);

// Not on Windows: "/dev/<name>" for the first tty, in sorted order of names,
// under sys_root/class/tty whose device is USB interface 02 of product 0002 of
// `vendor_id` (hex, compared without regard to case); otherwise "USB device
// could not be found".
vrn::Result<std::string> FindSysfsPort(const std::filesystem::path& sys_root,
                                       std::string_view vendor_id);

}  // namespace vrncli
