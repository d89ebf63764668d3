// gen-cert asking for the PIN on its terminal: the built program in a session
// of its own whose controlling terminal is a pseudo-terminal that the test
// types into, against the simulator and the fake OpenSC tools.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "testsupport/child.h"
#include "testsupport/pty_pair.h"
#include "vrncli/e2e_fixture.h"

namespace vrncli::e2e {
namespace {

using PinPromptTest = GatewayE2ETest;
using std::chrono::seconds;

constexpr char kPrompt[] = "Smart card PIN: ";

TEST_F(PinPromptTest, PinIsAskedForWithoutEchoAndAnInterruptSendsNothing) {
  if (!program_.launcher.empty()) GTEST_SKIP() << "the prompt is tested on the native program";
  const std::string refused =
      "smart card PIN refused: the PIN typed at the prompt holds a line end (CR or LF)\r\n";
  struct {
    const char* name;
    std::string keys;  // typed at the prompt; empty: SIGTERM is sent instead
    int signal;        // 0: the program ends by itself, with status
    int status;
    std::string shown;  // on the terminal after the prompt
    std::size_t requests;
  } cases[] = {
      {"PIN typed", "typed pin\r", 0, 0, "\r\n", 2},
      // Ctrl-V makes the CR a character of the line instead of its end.
      {"CR inside", "typed\x16\rpin\r", 0, 1, "\r\n" + refused, 0},
      {"Ctrl-C", "\x03", SIGINT, 0, "\r\n", 0},
      {"SIGTERM", "", SIGTERM, 0, "\r\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartSim(SimOptions());
    std::erase_if(env_, [](const std::string& e) { return e.starts_with("VRNCLI_PIN="); });
    env_.push_back("FAKE_OPENSC_EXPECT_PIN=typed pin");
    auto [pty, pty_err] = testsupport::PtyPair::Open();
    ASSERT_FALSE(pty_err) << pty_err.text();
    // Held here, so that the terminal's settings can be read afterwards.
    int slave = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    const std::string before = testsupport::TerminalSettings(slave);
    testsupport::ChildOptions opts;
    opts.path = program_.path;
    opts.argv = {program_.path, "gen-cert"};
    opts.env = env_;
    opts.cwd = dir_;
    // Opened by a session leader, the terminal becomes its controlling one.
    opts.in = testsupport::Stdio::File(pty.slave_path());
    opts.out = opts.err = testsupport::Stdio::SameAs(0);
    opts.new_session = true;
    auto [child, err] = testsupport::Child::Start(opts);
    ASSERT_FALSE(err) << err.text();

    std::string transcript = testsupport::ReadUntil(pty.master(), kPrompt, seconds(10));
    EXPECT_EQ(transcript, kPrompt);
    EXPECT_NE(testsupport::TerminalSettings(slave), before);  // echo off
    if (c.keys.empty()) {
      child->Kill(c.signal);
    } else {
      EXPECT_TRUE(pty.Send(c.keys));
    }
    std::optional<int> status = child->Wait(seconds(10));
    transcript += testsupport::ReadUntil(pty.master(), c.shown, seconds(2));

    ASSERT_TRUE(status.has_value());
    if (c.signal == 0) {
      EXPECT_EQ(testsupport::ExitStatus(status), c.status);
    } else {
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << *status;
    }
    // Nothing of the PIN shows: the prompt, the line end after it, and any
    // refusal.
    EXPECT_EQ(transcript, kPrompt + c.shown);
    EXPECT_EQ(testsupport::TerminalSettings(slave), before);
    EXPECT_EQ(Requests(), c.requests);
    close(slave);
  }
}

}  // namespace
}  // namespace vrncli::e2e
