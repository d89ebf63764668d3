#include <csignal>

#include "vrncli/console.h"

namespace vrncli {

// POSIX streams never translate line ends. A reader that went away must give
// a write error that the command can report, not SIGPIPE.
void SetUpConsole() { std::signal(SIGPIPE, SIG_IGN); }

// A terminal takes the bytes as they are.
std::unique_ptr<vrn::Writer> StandardWriter(std::FILE* stream) {
  return std::make_unique<StreamWriter>(stream);
}

}  // namespace vrncli
