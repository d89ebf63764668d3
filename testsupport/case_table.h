// A table of program runs, each with the standard output, standard error and
// exit status it must give, checked one by one.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/ran.h"

namespace testsupport {

struct Case {
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

// args as "[a][b]" for test traces.
inline std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

// Runs each case through run, which takes the arguments and gives a Ran,
// and checks its streams and status.
template <typename RunFn>
void Check(const std::vector<Case>& cases, RunFn run) {
  for (const Case& c : cases) {
    SCOPED_TRACE("args: " + Joined(c.args));
    Ran ran = run(c.args);
    EXPECT_EQ(ran.out, c.out);
    EXPECT_EQ(ran.err, c.err);
    EXPECT_EQ(ran.status, c.status);
  }
}

}  // namespace testsupport
