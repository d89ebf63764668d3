/*
 * Runs the gateway simulator as a child process. Start spawns the program with its standard input
 * and output on pipes and takes the first line it prints as the terminal path. The object keeps
 * the child's pid and the write end of its standard input. Stop closes that end and waits for a
 * clean exit; the destructor kills and reaps a child that Stop did not reap.
 */
#include "bench/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace bench {
namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr auto kStopTimeout = std::chrono::seconds(30);

vrn::Error SystemError(const std::string& what) {
  return vrn::Error::New(what + ": " + std::strerror(errno));
}

// The first line of fd without its line end; empty when none comes in time.
std::string ReadFirstLine(int fd) {
  std::string line;
  char c;
  while (true) {
    pollfd p{fd, POLLIN, 0};
    // Each byte may take up to 10 s to arrive; a timeout, EOF or read error ends the line with
    // what was read so far.
    if (poll(&p, 1, kStartTimeoutMs) != 1 || read(fd, &c, 1) != 1 || c == '\n') return line;
    line.push_back(c);
  }
}

}  // namespace

vrn::Result<std::unique_ptr<SimProcess>> SimProcess::Start(const std::string& program,
                                                           const std::vector<std::string>& args) {
  int in[2], out[2];
  // O_CLOEXEC keeps the pipe ends out of the child; dup2 clears the flag on the descriptors it
  // creates, so only stdin and stdout reach it.
  if (pipe2(in, O_CLOEXEC) != 0) return {nullptr, SystemError("pipe")};
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return {nullptr, SystemError("pipe")};
  }
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers point into argv_text, which must outlive posix_spawn.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = -1;
  // posix_spawn returns its error number rather than setting errno, hence strerror(spawn_err).
  int spawn_err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends, so the child sees EOF once in[1] is closed.
  close(in[0]);
  close(out[1]);
  if (spawn_err != 0) {
    close(in[1]);
    close(out[0]);
    return {nullptr, vrn::Error::New("start " + program + ": " + std::strerror(spawn_err))};
  }
  std::unique_ptr<SimProcess> sim(new SimProcess(pid, in[1]));
  // If the line is empty, returning below destroys sim, and the destructor kills the child.
  sim->slave_path_ = ReadFirstLine(out[0]);
  close(out[0]);
  if (sim->slave_path_.empty()) {
    return {nullptr, vrn::Error::New(program + " printed no terminal path")};
  }
  return {std::move(sim), {}};
}

SimProcess::~SimProcess() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  // pid_ is -1 once Stop has reaped the child, so the destructor never signals or waits on a
  // reaped pid.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

vrn::Error SimProcess::Stop() {
  // Closing standard input is the request to stop.
  close(stdin_fd_);
  stdin_fd_ = -1;
  const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
  int status = 0;
  while (true) {
    // Polls every 5 ms for up to 30 s; an interrupted waitpid is retried.
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (done < 0 && errno != EINTR) return SystemError("waitpid");
    if (std::chrono::steady_clock::now() > deadline) {
      return vrn::Error::New("gateway-sim did not stop");  // the destructor kills it
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return vrn::Error::New("gateway-sim failed (wait status " + std::to_string(status) + ")");
  }
  return {};
}

}  // namespace bench
