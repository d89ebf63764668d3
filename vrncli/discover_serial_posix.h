// Finding the gateway's serial port where the Windows registry does not exist:
// a port given in the environment, else the kernel's sysfs view of USB ttys.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace vrncli {

// The port named by `portSetting` (the value of VRNCLI_PORT) when it is not
// empty; otherwise findSysfsPort(sysRoot, vendorId).
vrn::Result<std::string> discoverPosixPort(std::string_view portSetting,
                                           const std::filesystem::path& sysRoot,
                                           std::string_view vendorId);

// Gives "/dev/<name>" for the first tty, in sorted order of names, under
// sysRoot/class/tty whose device is USB interface 02 of product 0002 of
// `vendorId` (hex, compared without regard to case).
vrn::Result<std::string> findSysfsPort(const std::filesystem::path& sysRoot,
                                       std::string_view vendorId);

}  // namespace vrncli
