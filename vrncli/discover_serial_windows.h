// Finding the gateway's serial port from the Windows registry listings.
//
// The registry is read through the system's query tool REG only; the parsing
// here sees nothing but the tool's output, so it runs anywhere on canned text.
// The file is named after the registry it reads, not after the system it is
// built for: every build has it; only Windows's DiscoverPort runs it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/stream.h"

namespace vrncli {

// Runs REG with the given arguments and gives its whole standard output as
// bytes, or a failure with a one-line text ("exit status 1").
using RegistryQuery = std::function<vrn::Result<std::string>(const std::vector<std::string>& args)>;

// Gives the port name (for instance COM5) of the first device instance of
// interface 02 of USB product 0002 of `vendor_id` (four upper-case hex digits)
// whose port is among the serial ports that the registry lists. Every port
// line or instance that cannot be used is reported by one line on
// `diagnostics`, and the search goes on.
vrn::Result<std::string> discoverUSBModem(const RegistryQuery& reg, std::string_view vendor_id,
                                          vrn::Writer& diagnostics);

// The registry key that lists the device instances of the gateway's interface.
std::string InstanceKey(std::string_view vendor_id);

// Cuts text at every CR LF pair, keeping empty pieces; a lone CR or LF stays.
std::vector<std::string> SplitCRLF(std::string_view text);

// Divides a line into fields at runs of Unicode white space, the line read as
// UTF-8; bytes that are not valid UTF-8 are never white space.
std::vector<std::string> WhitespaceFields(std::string_view line);

}  // namespace vrncli
