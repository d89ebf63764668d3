// Runs a built program as a user runs it: exact standard output, standard
// error and exit status, for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "testsupport/ran.h"

namespace testsupport {

// The program under test and how to start it: directly, or through a
// launcher (an emulator, say) that gets the program's path as its first
// argument.
struct Program {
  std::vector<std::string> launcher;  // empty: none
  std::string path;
  // NAME=value entries that the launcher itself needs (where an emulator
  // keeps its state, say), added to each run's environment.
  std::vector<std::string> env;
};

// The program built at built_path, unless this process's environment names
// another: the variable path_setting replaces the path, VRN_TEST_LAUNCHER
// (words split at spaces, the first a path) sets a launcher, and
// VRN_TEST_LAUNCHER_ENV names (split at spaces) variables of this process
// that the launcher gets too.
Program ProgramUnderTest(const std::string& built_path,
                         const char* path_setting = "VRN_TEST_PROGRAM");

enum class Stdout {
  kCaptured,
  kBroken,  // a pipe whose read end is closed
  kClosed,  // no descriptor 1 at all
  // Standard output and standard error on one pseudo-terminal, which is not
  // the controlling one: Ran.out gets all that was written to it (see
  // ShownText), Ran.err nothing.
  kTerminal,
};

struct RunOptions {
  std::vector<std::string> env;  // the whole environment, NAME=value
  std::string cwd;               // empty: the test's own
  Stdout stdout_kind = Stdout::kCaptured;
  // What the program sees as its path; empty: its real one. Only without a
  // launcher, which has to be given the real one.
  std::string argv0;
};

// Runs program with args, in a session of its own without a terminal;
// standard input is /dev/null. Gives up on a program that runs longer than
// 20 s.
Ran Run(const Program& program, const std::vector<std::string>& args, const RunOptions& opts);

}  // namespace testsupport
