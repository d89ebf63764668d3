// Runs the built vrncli as a user runs it, for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace vrncli::e2e {

struct Ran {
  std::string out;
  std::string err;
  int status = -1;  // the exit status; -1 when the program died by a signal
};

enum class Stdout {
  kCaptured,
  kBroken,  // a pipe whose read end is closed
  kClosed,  // no descriptor 1 at all
};

struct RunOptions {
  std::vector<std::string> env;  // the whole environment, NAME=value
  std::string cwd;               // empty: the test's own
  Stdout stdout_kind = Stdout::kCaptured;
  std::string argv0;         // what the program sees as its path; empty: its real one
  std::string program = "";  // the program to run; empty: VRNCLI_BIN
};

// One run of the program and the standard output, standard error and exit
// status it must give.
struct Case {
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

// Runs the program (VRNCLI_BIN unless opts say otherwise) with args;
// standard input is /dev/null. Gives up on a program that runs longer than
// 20 s.
Ran RunVrncli(const std::vector<std::string>& args, const RunOptions& opts);

// args as "[a][b]" for test traces.
std::string Joined(const std::vector<std::string>& args);

// The whole content of the file at path; empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace vrncli::e2e
