/*
 * Builds a child's command line, environment and standard streams from a Program and RunOptions,
 * starts it, collects its output and turns its wait result into a Ran. ProgramUnderTest reads this
 * process's environment to choose the path, a launcher and the variables the launcher gets. Run
 * either starts the path directly or puts the launcher's words first and starts the launcher's
 * first word. A terminal run reads from a pseudo-terminal's master, and any other run drains the
 * child's pipes. Reading and waiting share one 20-second budget.
 */
#include "testsupport/program_run.h"

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <sstream>

#include "testsupport/child.h"
#include "testsupport/pty_pair.h"

namespace testsupport {
namespace {

// The budget covers reading and waiting together: Run subtracts the time its reads took before it
// calls Wait.
constexpr std::chrono::seconds kRunLimit(20);

// kCaptured and kTerminal both fall through to a pipe; for kTerminal, OnTerminal later replaces
// out with the slave.
Stdio StdoutOf(Stdout kind) {
  switch (kind) {
    case Stdout::kBroken:
      return Stdio::Of(Stdio::kBroken);
    case Stdout::kClosed:
      return Stdio::Of(Stdio::kClosed);
    case Stdout::kCaptured:
    case Stdout::kTerminal:
      break;
  }
  return Stdio::Of(Stdio::kPipe);
}

// The words of the variable name, split at spaces; none when it is unset.
std::vector<std::string> Words(const char* name) {
  std::vector<std::string> words;
  const char* value = getenv(name);
  // An unset variable and an empty one both give no words, and >> skips runs of blanks, so " a  b
  // " gives {a, b}.
  std::istringstream in(value == nullptr ? "" : value);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Puts the child's standard output and standard error on terminal, a new
// pseudo-terminal.
vrn::Error OnTerminal(PtyPair* terminal, ChildOptions* opts) {
  auto [pty, err] = PtyPair::Open();
  if (err) return err;
  *terminal = std::move(pty);
  opts->out = Stdio::Terminal(terminal->slave_path());
  // Standard error follows descriptor 1 onto the slave, which is why Ran.err stays empty for
  // kTerminal.
  opts->err = Stdio::SameAs(1);
  return {};
}

}  // namespace

Program ProgramUnderTest(const std::string& built_path, const char* path_setting) {
  Program program{{}, built_path, {}};
  // An empty value counts as unset, so built_path stays.
  if (const char* path = getenv(path_setting); path != nullptr && *path != '\0') {
    program.path = path;
  }
  program.launcher = Words("VRN_TEST_LAUNCHER");
  for (const std::string& name : Words("VRN_TEST_LAUNCHER_ENV")) {
    // A listed name that this process does not set is skipped rather than passed as empty.
    if (const char* value = getenv(name.c_str())) program.env.push_back(name + "=" + value);
  }
  return program;
}

Ran Run(const Program& program, const std::vector<std::string>& args, const RunOptions& opts) {
  ChildOptions child_opts;
  child_opts.argv = program.launcher;
  // argv0 applies only without a launcher, which must get the real path to find the program.
  child_opts.argv.push_back(program.launcher.empty() && !opts.argv0.empty() ? opts.argv0
                                                                            : program.path);
  child_opts.argv.insert(child_opts.argv.end(), args.begin(), args.end());
  // With launcher {"/usr/bin/env", "-u", "X"} and path /bin/sh, argv is env -u X /bin/sh plus
  // args, and /usr/bin/env is the file started.
  child_opts.path = program.launcher.empty() ? program.path : program.launcher[0];
  child_opts.env = opts.env;
  // The launcher's entries come after the test's whole environment.
  child_opts.env->insert(child_opts.env->end(), program.env.begin(), program.env.end());
  child_opts.cwd = opts.cwd;
  child_opts.in = Stdio::File("/dev/null");
  child_opts.out = StdoutOf(opts.stdout_kind);
  child_opts.err = Stdio::Of(Stdio::kPipe);
  // No controlling terminal: the program never asks for the card's PIN on
  // the terminal that runs the tests.
  child_opts.new_session = true;

  Ran ran;
  PtyPair terminal;
  // The pseudo-terminal must exist before Start so that its slave path can go into child_opts.out.
  if (opts.stdout_kind == Stdout::kTerminal) {
    if (vrn::Error err = OnTerminal(&terminal, &child_opts)) {
      ran.err = err.text();
      return ran;
    }
  }
  auto [child, err] = Child::Start(child_opts);
  if (err) {
    ran.err = err.text();
    return ran;
  }
  const auto start = std::chrono::steady_clock::now();
  if (opts.stdout_kind == Stdout::kTerminal) {
    ran.out =
        terminal.ReadUntilClosed(static_cast<int>(std::chrono::milliseconds(kRunLimit).count()));
  } else {
    child->Drain(&ran.out, &ran.err, kRunLimit);
  }
  // If reading took 18 s, Wait gets 2000 ms; if it took the whole 20 s or more, left is negative
  // and is clamped to 0.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      kRunLimit - (std::chrono::steady_clock::now() - start));
  std::optional<int> status = child->Wait(std::max(left, std::chrono::milliseconds(0)));
  if (!status) child->Kill(SIGKILL);  // hung past the limit; the child's end reaps it
  ran.status = ExitStatus(status);
  return ran;
}

}  // namespace testsupport
