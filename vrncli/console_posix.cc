#include <csignal>

#include "vrncli/console.h"

namespace vrncli {

// POSIX streams never translate line ends. A reader that went away must give
// a write error that the command can report, not SIGPIPE.
void SetUpConsole() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace vrncli
