#include "vrncli/console.h"

namespace vrncli {

// POSIX streams never translate line ends.
void UseBinaryConsole() {}

}  // namespace vrncli
