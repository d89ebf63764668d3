// What a run of a program, built or in-process, gave.
#pragma once

#include <string>

namespace testsupport {

struct Ran {
  std::string out;
  std::string err;
  int status = -1;  // the exit status; -1 when the program died by a signal
};

}  // namespace testsupport
