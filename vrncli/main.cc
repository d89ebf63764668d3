/*
 * Sets up the console, wraps stdout and stderr as writers, and returns vrncli::Main's result for
 * the arguments and the build's certificate key.
 */
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vrncli/app.h"
#include "vrncli/build_key.h"
#include "vrncli/console.h"

int main(int argc, char** argv) {
  vrncli::SetUpConsole();
  std::unique_ptr<vrn::Writer> out = vrncli::StandardWriter(stdout);
  std::unique_ptr<vrn::Writer> err = vrncli::StandardWriter(stderr);
  return vrncli::Main(std::vector<std::string>(argv, argv + argc), vrncli::kBuildCertKey, *out,
                      *err);
}
