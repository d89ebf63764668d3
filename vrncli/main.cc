#include <cstdio>
#include <string>
#include <vector>

#include "vrncli/app.h"
#include "vrncli/build_key.h"
#include "vrncli/console.h"

int main(int argc, char** argv) {
  vrncli::SetUpConsole();
  vrncli::ConsoleWriter out(stdout);
  vrncli::ConsoleWriter err(stderr);
  return vrncli::Main(std::vector<std::string>(argv, argv + argc), vrncli::kBuildCertKey, out, err);
}
