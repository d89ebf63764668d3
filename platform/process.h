// Starting a child program: by path with an argument vector and no command
// shell, its standard input fed from a buffer, its whole standard output
// collected and its standard error drained and dropped, all concurrently so
// that no amount of data in either direction can deadlock, then waited for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/process_text.h"

namespace vrn {

// Runs the program at path with args (the arguments after the program name)
// and this process's environment less the program's own settings (see
// PassedToChild), and returns what it wrote to standard output. The error is set when the
// program could not be started ("exec: \"path\": file does not exist" when it
// is not at its path), ended with a non-zero status ("exit status N"), or was
// ended by a signal. A path that names no directory is never looked up in the
// current directory or along PATH: it counts as not at its path.
Result<std::string> RunProgram(const std::string& path, const std::vector<std::string>& args,
                               std::string_view input);

// The program name found in the first absolute entry of search_path (a list
// of folders separated by ':', the value of PATH) that holds it, as a full
// path, or an empty text. Relative and empty entries are passed over so that
// the current directory never supplies a program. Not built for Windows,
// where every program run has a fixed path.
std::string LookPath(std::string_view name, std::string_view search_path);

// Windows only: the full path of the system's own program name (reg.exe) in
// the system directory, so that no search can supply another program; an
// empty text when the system directory is unknown.
std::string SystemProgramPath(std::string_view name);

}  // namespace vrn
