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
// error is set when the terminal could not be read. The terminal gets its
// settings back on every way out; an interrupt at the prompt (SIGINT,
// SIGTERM, SIGQUIT or SIGHUP; on Windows Ctrl-C, Ctrl-Break or the console
// closing) restores them and then ends the process by that interrupt, as it
// would have ended without the prompt. Buffers that held the secret are
// wiped; the caller wipes the one it gets.
//
// POSIX: it asks only while its job is in the foreground; in the background
// it stops (SIGTTOU) until brought back, or fails when it cannot stop. A stop
// at the prompt (SIGTSTP, SIGTTIN, SIGTTOU) drops what was typed and gives
// the settings back; once continued, the prompt starts over on a new line.
// Windows: a line that begins with Ctrl-Z is the end of the input, and a
// Ctrl-Z further on is refused.
Result<std::optional<std::string>> ReadSecretFromTerminal(std::string_view prompt);

}  // namespace vrn
