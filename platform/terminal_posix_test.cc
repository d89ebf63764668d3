// Runs ReadSecretFromTerminal in a child of this test binary, in a session of
// its own whose controlling terminal is a pseudo-terminal driven by the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/terminal.h"
#include "testsupport/child.h"
#include "testsupport/pty_pair.h"

namespace vrn {
namespace {

constexpr char kChildVar[] = "VRN_TERMINAL_TEST_CHILD";

// The child: asks for the secret and writes what it got to standard output.
bool ActAsChildIfAsked() {
  if (getenv(kChildVar) == nullptr) return false;
  auto [secret, err] = ReadSecretFromTerminal("PIN: ");
  std::string line = err ? "error " + err.text() : secret ? "[" + *secret + "]" : "no terminal";
  line += "\n";
  if (write(1, line.data(), line.size()) < 0) _exit(2);
  _exit(0);
}

[[maybe_unused]] const bool kIsChild = ActAsChildIfAsked();

// Starts the child as a session leader with path opened as its standard
// input; a terminal opened so becomes its controlling terminal. Its output
// goes to a pipe, or to path as well when it is a terminal.
std::unique_ptr<testsupport::Child> SpawnChild(const std::string& path, bool terminal) {
  testsupport::ChildOptions opts;
  opts.path = testsupport::SelfPath();
  opts.argv = {opts.path};
  opts.in = testsupport::Stdio::File(path);
  opts.out =
      terminal ? testsupport::Stdio::SameAs(0) : testsupport::Stdio::Of(testsupport::Stdio::kPipe);
  opts.err = testsupport::Stdio::SameAs(terminal ? 0 : 1);
  opts.new_session = true;
  setenv(kChildVar, "1", 1);
  auto [child, err] = testsupport::Child::Start(opts);
  unsetenv(kChildVar);
  EXPECT_FALSE(err) << err.text();
  return std::move(child);
}

constexpr std::chrono::seconds kWait(10);

TEST(TerminalTest, SecretIsReadWithoutEcho) {
  auto [pty, err] = testsupport::PtyPair::Open();
  ASSERT_FALSE(err) << err.text();
  auto child = SpawnChild(pty.slave_path(), true);
  ASSERT_TRUE(child);

  std::string transcript = testsupport::ReadUntil(pty.master(), "PIN: ", kWait);
  ASSERT_EQ(transcript, "PIN: ");
  ASSERT_TRUE(pty.Send("s3cret\n"));
  transcript += testsupport::ReadUntil(pty.master(), "]\r\n", kWait);
  EXPECT_EQ(child->Wait(kWait), 0);
  pty.HangUp();
  // Only the line end the prompt writes after the secret: no echo.
  EXPECT_EQ(transcript, "PIN: \r\n[s3cret]\r\n");
}

// An interrupt at the prompt: the terminal has its settings back, echo on,
// and the process ends by the signal, as it would have without the prompt.
TEST(TerminalTest, InterruptRestoresTheTerminalAndEndsTheProcess) {
  struct Case {
    const char* name;
    std::string keys;  // typed at the prompt; empty: the signal is sent
    int signal;
  } cases[] = {
      {"Ctrl-C", "\x03", SIGINT},
      {"Ctrl-\\", "\x1c", SIGQUIT},
      {"kill", "", SIGTERM},
      {"hang-up", "", SIGHUP},
  };
  // SIGQUIT's default action dumps core: none from these children.
  rlimit no_core{0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [pty, err] = testsupport::PtyPair::Open();
    ASSERT_FALSE(err) << err.text();
    // Held here, so that the terminal's settings can be read after the child.
    int slave = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    const std::string before = testsupport::TerminalSettings(slave);
    auto child = SpawnChild(pty.slave_path(), true);
    ASSERT_TRUE(child);

    ASSERT_EQ(testsupport::ReadUntil(pty.master(), "PIN: ", kWait), "PIN: ");
    EXPECT_NE(testsupport::TerminalSettings(slave), before);  // echo off
    if (c.keys.empty()) {
      child->Kill(c.signal);
    } else {
      ASSERT_TRUE(pty.Send(c.keys));
    }
    std::optional<int> status = child->Wait(kWait);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << *status;
    EXPECT_EQ(testsupport::TerminalSettings(slave), before);
    close(slave);
  }
}

TEST(TerminalTest, NoTerminalGivesNoValue) {
  auto child = SpawnChild("/dev/null", false);
  ASSERT_TRUE(child);
  std::string out = testsupport::ReadUntil(child->out(), "\n", kWait);
  EXPECT_EQ(child->Wait(kWait), 0);
  EXPECT_EQ(out, "no terminal\n");
}

}  // namespace
}  // namespace vrn
