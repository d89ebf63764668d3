// The property checks of the fuzz targets: a broken property is a crash, so
// that libFuzzer keeps the input that shows it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(cond, what)                                                  \
  do {                                                                          \
    if (!(cond)) {                                                              \
      std::fprintf(stderr, "property broken: %s\n", std::string(what).c_str()); \
      std::abort();                                                             \
    }                                                                           \
  } while (0)
