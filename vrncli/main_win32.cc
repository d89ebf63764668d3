// The Windows entry point. The C runtime's narrow arguments are in the ANSI
// code page, which alters or loses every character it cannot hold; the wide
// ones (built with -municode) reach the program unchanged, as UTF-8 like
// every other text it handles.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32_text.h"
#include "vrncli/app.h"
#include "vrncli/build_key.h"
#include "vrncli/console.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(vrn::Narrow(argv[i]));
  vrncli::SetUpConsole();
  std::unique_ptr<vrn::Writer> out = vrncli::StandardWriter(stdout);
  std::unique_ptr<vrn::Writer> err = vrncli::StandardWriter(stderr);
  return vrncli::Main(args, vrncli::kBuildCertKey, *out, *err);
}
