// Runs ReadSecretFromTerminal in a child of this test binary, in a session of
// its own whose controlling terminal is a pseudo-terminal driven by the test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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
  opts.path = std::filesystem::read_symlink("/proc/self/exe");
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

TEST(TerminalTest, NoTerminalGivesNoValue) {
  auto child = SpawnChild("/dev/null", false);
  ASSERT_TRUE(child);
  std::string out = testsupport::ReadUntil(child->out(), "\n", kWait);
  EXPECT_EQ(child->Wait(kWait), 0);
  EXPECT_EQ(out, "no terminal\n");
}

}  // namespace
}  // namespace vrn
