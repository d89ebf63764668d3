// The vrncli application: its definition, its Before hook and its run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cliapp/app.h"
#include "platform/stream.h"

namespace vrncli {

// Name, usage, version, the two global flags, the twelve commands and the
// Before hook.
cliapp::App NewApp();

// Runs ahead of every command: the interactive stub, the help for a command
// line without a command, port discovery and the debug line.
cliapp::Outcome Before(const cliapp::Context& ctx);

// Start-up, then the application over the process arguments (program path
// first); gives the status with which the process ends. cert_key is the
// build's certificate-command key, if it has one. Running out of memory ends
// it with "out of memory" and status 1.
int Main(const std::vector<std::string>& args, std::optional<std::uint32_t> cert_key,
         vrn::Writer& out, vrn::Writer& err);

}  // namespace vrncli
