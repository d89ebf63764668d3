// Asking the user for a secret on the terminal, without echo.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace vrn {

// Writes prompt to the process's terminal (not to its standard streams, which
// may be redirected), reads one line with echo off and returns it without its
// line end. The value is empty (nullopt) when no terminal is attached; the
// error is set when the terminal could not be read.
Result<std::optional<std::string>> ReadSecretFromTerminal(std::string_view prompt);

}  // namespace vrn
