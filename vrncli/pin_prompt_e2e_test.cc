// gen-cert asking for the PIN on its terminal: the built program in a session
// of its own whose controlling terminal is a pseudo-terminal that the test
// types into, against the simulator and the fake OpenSC tools.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "testsupport/child.h"
#include "testsupport/job_shell.h"
#include "testsupport/pty_pair.h"
#include "vrncli/e2e_fixture.h"

namespace vrncli::e2e {
namespace {

class PinPromptTest : public GatewayE2ETest {
 protected:
  // A new simulator, and the environment of a run at the prompt: no PIN set,
  // the fake card taking "typed pin", its tools logging their runs.
  void StartAskingForThePin() {
    StartSim(SimOptions());
    std::filesystem::remove(Path("tools.log"));
    std::erase_if(env_, [](const std::string& e) { return e.starts_with("VRNCLI_PIN="); });
    env_.push_back("FAKE_OPENSC_EXPECT_PIN=typed pin");
    env_.push_back("FAKE_OPENSC_LOG=" + Path("tools.log"));
  }

  // A run of argv in the scratch directory, in a session of its own: the
  // terminal slave, opened by the session leader, becomes its controlling one.
  testsupport::ChildOptions OnTerminal(const std::string& slave, std::vector<std::string> argv) {
    testsupport::ChildOptions opts;
    opts.path = argv[0];
    opts.argv = std::move(argv);
    opts.env = env_;
    opts.cwd = dir_;
    opts.in = testsupport::Stdio::File(slave);
    opts.out = opts.err = testsupport::Stdio::SameAs(0);
    opts.new_session = true;
    return opts;
  }
};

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
    StartAskingForThePin();
    auto [pty, pty_err] = testsupport::PtyPair::Open();
    ASSERT_FALSE(pty_err) << pty_err.text();
    // Held here, so that the terminal's settings and input can be read
    // afterwards.
    int slave = open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    const std::string before = testsupport::TerminalSettings(slave);
    auto [child, err] =
        testsupport::Child::Start(OnTerminal(pty.slave_path(), {program_.path, "gen-cert"}));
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

// gen-cert run from a job-control shell, stopped at the prompt or started in
// the background, then brought to the foreground: it asks anew, on a line of
// its own, and takes only what is typed after that.
TEST_F(PinPromptTest, PromptStartsOverWhenItsJobComesBackToTheForeground) {
  if (!program_.launcher.empty()) GTEST_SKIP() << "job control is a matter of POSIX terminals";
  struct Step {
    std::string keys;   // typed
    int sent;           // then a signal sent to the job with kill; 0: none
    std::string until;  // then what the terminal shows up to this
  };
  const Step stop_typed = {"stale\x1a", 0, "Stopped"};
  const struct {
    const char* name;
    bool background;          // started with &
    std::vector<Step> steps;  // before fg (started in the foreground: once asked)
  } cases[] = {
      {"Ctrl-Z, fg", false, {stop_typed}},
      {"SIGTSTP sent with kill, fg", false, {{"stale", SIGTSTP, "Stopped"}}},
      {"Ctrl-Z, bg, fg", false, {stop_typed, {"bg\r", 0, "Stopped"}}},
      {"started in the background, fg", true, {{"", 0, "Stopped"}}},
  };
  const std::string command = program_.path + " gen-cert";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartAskingForThePin();
    auto [shell, err] = testsupport::JobShell::Start(env_, dir_);
    ASSERT_FALSE(err) << err.text();
    const std::string before = shell->Run("stty -g");

    ASSERT_TRUE(shell->Type(command + (c.background ? " &\r" : "\r")));
    if (!c.background) {
      ASSERT_TRUE(shell->ShownUntil(kPrompt).ends_with(kPrompt));
    }
    for (const Step& step : c.steps) {
      ASSERT_TRUE(shell->Type(step.keys));
      if (step.sent != 0) {
        LetTheTerminalTakeTheKeys();
        ASSERT_EQ(kill(shell->Job(), step.sent), 0);
      }
      std::string shown = shell->ShownUntil(step.until);
      ASSERT_TRUE(shown.ends_with(step.until)) << shown;
      // Nothing is asked for in the background.
      EXPECT_EQ(shown.find(kPrompt), std::string::npos) << shown;
    }
    ASSERT_TRUE(shell->Type("fg\r"));
    std::string shown = shell->ShownUntil(kPrompt);
    // A stop leaves the prompt's line open: the new prompt starts a new line.
    const std::string opening = c.background ? "" : "\r\n";
    EXPECT_TRUE(shown.ends_with("fg\r\n" + command + "\r\n" + opening + kPrompt)) << shown;
    ASSERT_TRUE(shell->Type("typed pin\r"));
    // Nothing typed shows, and Enter ends the line.
    EXPECT_EQ(shell->ShownUntil(testsupport::JobShell::kPrompt),
              std::string("\r\n") + testsupport::JobShell::kPrompt);
    // The card was offered what was typed after the new prompt, and took it.
    EXPECT_EQ(shell->Run("echo $?"), "0\r\n");
    EXPECT_EQ(Requests(), 2u);
    EXPECT_EQ(ToolsRun(Path("tools.log")), "pkcs15-tool pkcs15-crypt ");
    EXPECT_EQ(shell->Run("stty -g"), before);
  }
}

// The whole text of the file at path once it ends with a line end, or what
// it holds after ten seconds.
std::string LineWhenWritten(const std::string& path) {
  std::string text;
  for (int waited = 0; waited < 1000 && !text.ends_with("\n"); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    text = ReadFile(path);
  }
  return text;
}

// A background job that cannot be stopped until it is in the foreground is
// refused the terminal: it ends at once with an error, asking nothing.
TEST_F(PinPromptTest, BackgroundJobThatCannotWaitGetsAnError) {
  if (!program_.launcher.empty()) GTEST_SKIP() << "job control is a matter of POSIX terminals";
  const std::string run = "exec " + program_.path + " gen-cert 2>errors";
  const struct {
    const char* name;
    std::string command_line;
    std::string report;  // the shell's report of the job's end; empty: none
    std::string why;
  } cases[] = {
      {"SIGTTOU ignored", "(trap '' TTOU; " + run + ") &", "Exit 1", "SIGTTOU is ignored"},
      // A job of a subshell that has ended: no process of its group has a
      // parent in the session outside the group. It starts once its parent
      // is gone.
      {"orphaned",
       "( outer=$BASHPID; ( while read -r -a stat < /proc/$BASHPID/stat && "
       "[ \"${stat[3]}\" = \"$outer\" ]; do sleep 0.01; done; " +
           run + ") & )",
       "", "its process group is orphaned"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartAskingForThePin();
    std::filesystem::remove(Path("errors"));
    auto [shell, err] = testsupport::JobShell::Start(env_, dir_);
    ASSERT_FALSE(err) << err.text();
    const std::string before = shell->Run("stty -g");

    std::string shown = shell->Run(c.command_line);
    if (!c.report.empty()) {
      shown += shell->ShownUntil(c.report);
      EXPECT_TRUE(shown.ends_with(c.report)) << shown;
      shell->ShownUntil("\n");  // the rest of the shell's report
    }
    EXPECT_EQ(LineWhenWritten(Path("errors")),
              "no smart card PIN: the terminal is in use by another job, and this one cannot "
              "wait for it: " +
                  c.why + "\n");
    EXPECT_EQ(shown.find(kPrompt), std::string::npos) << shown;
    EXPECT_EQ(Requests(), 0u);
    EXPECT_EQ(ToolsRun(Path("tools.log")), "pkcs15-tool ");
    EXPECT_EQ(shell->Run("stty -g"), before);
  }
}

// vrncli.exe at a Windows console: a line that begins with Ctrl-Z ends the
// input, and a Ctrl-Z inside the PIN is refused; neither reaches the card or
// the gateway.
TEST_F(PinPromptTest, CtrlZAtAConsolePromptOffersNothing) {
  if (!platform_.windows) GTEST_SKIP() << "Ctrl-Z ends the input of a Windows console";
  const struct {
    const char* name;
    const char* keys;  // in console_keys's notation: ^Z Ctrl-Z, ^M Enter
    std::string error;
  } cases[] = {
      {"Ctrl-Z, Enter", "^Z^M",
       "no smart card PIN: reading the console: input ended before a line end"},
      {"Ctrl-Z inside", "typed^Z pin^M",
       "no smart card PIN: reading the console: the line holds a Ctrl-Z (end of input) inside "
       "it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartAskingForThePin();
    auto [pty, pty_err] = testsupport::PtyPair::Open();
    ASSERT_FALSE(pty_err) << pty_err.text();
    // Wide enough that no line of the console wraps.
    winsize size{25, 200, 0, 0};
    ASSERT_EQ(ioctl(pty.master(), TIOCSWINSZ, &size), 0);
    // On a terminal of its own, Wine gives the programs a console there.
    std::vector<std::string> argv = program_.launcher;
    argv.insert(argv.end(), {platform_.console_keys, c.keys, program_.path, "gen-cert"});
    testsupport::ChildOptions opts = OnTerminal(pty.slave_path(), argv);
    opts.env->insert(opts.env->end(), program_.env.begin(), program_.env.end());
    auto [child, err] = testsupport::Child::Start(opts);
    ASSERT_FALSE(err) << err.text();
    std::string drawn;
    std::optional<int> status;
    for (int waited = 0; waited < 600 && !status; ++waited) {
      drawn += pty.Drain(100);
      status = child->Wait(std::chrono::milliseconds(0));
    }
    drawn += pty.Drain(200);

    EXPECT_EQ(testsupport::ExitStatus(status), 1);
    EXPECT_EQ(testsupport::ShownText(drawn), kPrompt + ("\n" + c.error) + "\n");
    EXPECT_EQ(Requests(), 0u);
    EXPECT_EQ(ToolsRun(Path("tools.log")), "pkcs15-tool ");
  }
}

}  // namespace
}  // namespace vrncli::e2e
