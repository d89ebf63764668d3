#include "platform/console_win32.h"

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

std::unique_ptr<vrn::Writer> StandardWriter(std::FILE* stream) {
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (vrn::IsConsole(handle)) return std::make_unique<vrn::ConsoleWriter>(handle);
  return std::make_unique<StreamWriter>(stream);
}

}  // namespace vrncli
