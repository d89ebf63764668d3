// gen-cert asking for the PIN on its terminal: the built program in a session
// of its own whose controlling terminal is a pseudo-terminal that the test
// types into, against the simulator and the fake OpenSC tools.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "testsupport/child.h"
#include "testsupport/pty_pair.h"
#include "vrncli/e2e_fixture.h"

namespace vrncli::e2e {
namespace {

using PinPromptTest = GatewayE2ETest;
using std::chrono::seconds;

constexpr char kPrompt[] = "Smart card PIN: ";

// The typed characters reach the line discipline a moment after the master
// takes them, by the kernel's own work queue: a signal sent at once could
// come first.
void LetTheTerminalTakeTheKeys() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

// What the next reader of the terminal gets before its own line: nothing when
// the program left no input behind.
std::string LeftInTheInput(testsupport::PtyPair& pty, int slave) {
  if (!pty.Send("\r")) return "(terminal not writable)";
  std::string left = testsupport::ReadUntil(slave, "\n", seconds(2));
  return left.ends_with("\n") ? left.substr(0, left.size() - 1) : left + "(no line end)";
}

TEST_F(PinPromptTest, PinIsAskedForWithoutEchoAndAnInterruptSendsNothing) {
  if (!program_.launcher.empty()) GTEST_SKIP() << "the prompt is tested on the native program";
  ASSERT_NO_FATAL_FAILURE(NoCoreDumps());
  const std::string refused =
      "smart card PIN refused: the PIN typed at the prompt holds a line end (CR or LF)\r\n";
  struct {
    const char* name;
    std::string keys;  // typed at the prompt
    int sent;          // a signal sent with kill after the keys; 0: none
    int ended_by;      // the signal that ends the program; 0: it exits with status
    int status;
    std::string shown;  // on the terminal after the prompt
    std::size_t requests;
    std::string tools;  // the tools that ran
  } cases[] = {
      {"PIN typed", "typed pin\r", 0, 0, 0, "\r\n", 2, "pkcs15-tool pkcs15-crypt "},
      // Ctrl-V makes a CR or an LF a character of the line instead of its end.
      {"CR inside", "typed\x16\rpin\r", 0, 0, 1, "\r\n" + refused, 0, "pkcs15-tool "},
      {"LF inside", "typed\x16\npin\r", 0, 0, 1, "\r\n" + refused, 0, "pkcs15-tool "},
      {"Ctrl-C", "typed\x03", 0, SIGINT, 0, "\r\n", 0, "pkcs15-tool "},
      {"SIGINT from kill", "typed", SIGINT, SIGINT, 0, "\r\n", 0, "pkcs15-tool "},
      {"SIGQUIT from kill", "typed", SIGQUIT, SIGQUIT, 0, "\r\n", 0, "pkcs15-tool "},
      {"SIGTERM", "typed", SIGTERM, SIGTERM, 0, "\r\n", 0, "pkcs15-tool "},
      {"SIGHUP", "typed", SIGHUP, SIGHUP, 0, "\r\n", 0, "pkcs15-tool "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartSim(SimOptions());
    std::filesystem::remove(Path("tools.log"));
    std::erase_if(env_, [](const std::string& e) { return e.starts_with("VRNCLI_PIN="); });
    env_.push_back("FAKE_OPENSC_EXPECT_PIN=typed pin");
    env_.push_back("FAKE_OPENSC_LOG=" + Path("tools.log"));
    auto [pty, pty_err] = testsupport::PtyPair::Open();
    ASSERT_FALSE(pty_err) << pty_err.text();
    // Held here, so that the terminal's settings and input can be read
    // afterwards.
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
    EXPECT_TRUE(pty.Send(c.keys));
    if (c.sent != 0) {
      LetTheTerminalTakeTheKeys();
      child->Kill(c.sent);
    }
    std::optional<int> status = child->Wait(seconds(10));
    transcript += testsupport::ReadUntil(pty.master(), c.shown, seconds(2));

    ASSERT_TRUE(status.has_value());
    if (c.ended_by == 0) {
      EXPECT_EQ(testsupport::ExitStatus(status), c.status);
    } else {
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.ended_by) << *status;
    }
    // Nothing of the PIN shows or stays behind: the prompt, the line end
    // after it, and any refusal.
    EXPECT_EQ(transcript, kPrompt + c.shown);
    EXPECT_EQ(testsupport::TerminalSettings(slave), before);
    EXPECT_EQ(LeftInTheInput(pty, slave), "");
    EXPECT_EQ(Requests(), c.requests);
    EXPECT_EQ(ToolsRun(Path("tools.log")), c.tools);
    close(slave);
  }
}

}  // namespace
}  // namespace vrncli::e2e
