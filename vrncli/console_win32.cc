#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "vrncli/console.h"

namespace vrncli {

// Text mode would turn every LF into CR LF.
void SetUpConsole() {
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace vrncli
