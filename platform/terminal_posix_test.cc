// Runs ReadSecretFromTerminal in a child of this test binary, in a session of
// its own whose controlling terminal is a pseudo-terminal driven by the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/terminal.h"

extern char** environ;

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
// goes to out_fd, or to path as well when out_fd is -1.
pid_t SpawnChild(const std::string& path, int out_fd) {
  setenv(kChildVar, "1", 1);
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, path.c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd < 0 ? 0 : out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, out_fd < 0 ? 0 : out_fd, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  char* argv[] = {self.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, self.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  unsetenv(kChildVar);
  return rc == 0 ? pid : -1;
}

// Reads from fd until the transcript ends with want or the terminal closes.
std::string ReadUntil(int fd, const std::string& want) {
  std::string got;
  while (!got.ends_with(want)) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

int WaitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(TerminalTest, SecretIsReadWithoutEcho) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  pid_t pid = SpawnChild(ptsname(master), -1);
  ASSERT_GT(pid, 0);

  std::string transcript = ReadUntil(master, "PIN: ");
  ASSERT_EQ(transcript, "PIN: ");
  ASSERT_EQ(write(master, "s3cret\n", 7), 7);
  transcript += ReadUntil(master, "]\r\n");
  EXPECT_EQ(WaitFor(pid), 0);
  close(master);
  // Only the line end the prompt writes after the secret: no echo.
  EXPECT_EQ(transcript, "PIN: \r\n[s3cret]\r\n");
}

TEST(TerminalTest, NoTerminalGivesNoValue) {
  int pipe_fds[2];
  ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  pid_t pid = SpawnChild("/dev/null", pipe_fds[1]);
  ASSERT_GT(pid, 0);
  close(pipe_fds[1]);
  std::string out = ReadUntil(pipe_fds[0], "\n");
  close(pipe_fds[0]);
  EXPECT_EQ(WaitFor(pid), 0);
  EXPECT_EQ(out, "no terminal\n");
}

}  // namespace
}  // namespace vrn
