/*
 * Starts the program with posix_spawn and collects what it writes to standard output and error,
 * for the end-to-end tests. RunVrncli builds argv and the environment, sets up the child's
 * descriptors and its SIGPIPE action, then Drain reads both pipes until they close or 20 s pass.
 * WaitFor then reaps the child, killing it first if it is still running. The parent closes its
 * write ends before draining, so the pipes reach end-of-file once the child's copies close.
 */
#include "vrncli/e2e_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>

namespace vrncli::e2e {
namespace {

// Builds the null-terminated arrays posix_spawn takes; the pointers borrow the strings' buffers,
// so texts must outlive them unchanged.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> ptrs;
  for (std::string& text : texts) ptrs.push_back(text.data());
  ptrs.push_back(nullptr);
  return ptrs;
}

// Reads the pipes (-1: none) until the child closes them, for at most 20 s.
void Drain(int out_fd, int err_fd, Ran* ran) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&ran->out, &ran->err};
  // poll ignores a negative descriptor, so a missing pipe (-1) is never counted or read.
  int open = (out_fd >= 0) + (err_fd >= 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    // A failed poll, such as one cut short by a signal, is simply retried; the 100 ms timeout
    // keeps the deadline checked while nothing arrives.
    if (poll(fds, 2, 100) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End-of-file, or any read error but EINTR, retires the descriptor: at -1, poll skips it
        // from then on.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

int WaitFor(pid_t pid) {
  int wstatus = 0;
  // Still running after Drain means the deadline passed or the pipes closed early; without SIGKILL
  // the blocking wait below could hang.
  if (waitpid(pid, &wstatus, WNOHANG) == 0) kill(pid, SIGKILL);  // hung past the drain limit
  waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

}  // namespace

Ran RunVrncli(const std::vector<std::string>& args, const RunOptions& opts) {
  const std::string program = opts.program.empty() ? VRNCLI_BIN : opts.program;
  std::vector<std::string> argv_texts = {opts.argv0.empty() ? program : opts.argv0};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env = opts.env;
  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  // Close-on-exec leaves the child only the dup2 copies on descriptors 1 and 2; a failed pipe2
  // gives a default Ran with status -1.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return {};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (opts.stdout_kind == Stdout::kClosed) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  }
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  if (!opts.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, opts.cwd.c_str());
  if (opts.stdout_kind != Stdout::kCaptured) {
    close(out_pipe[0]);  // a broken pipe: nobody will read it
    out_pipe[0] = -1;
  }
  // The program starts with SIGPIPE at its default action, as from a shell,
  // whatever this test process does with it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Without this flag the default set above is ignored.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(env);
  pid_t pid = -1;
  // posix_spawn, not posix_spawnp: program is taken as a path, with no PATH search.
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // If these stayed open here, read would never see end-of-file and Drain would always wait out
  // its 20 s.
  close(out_pipe[1]);
  close(err_pipe[1]);
  Ran ran;
  // A failed spawn leaves no child, so ran keeps status -1 and empty output.
  if (rc == 0) Drain(out_pipe[0], err_pipe[0], &ran);
  if (out_pipe[0] >= 0) close(out_pipe[0]);
  close(err_pipe[0]);
  if (rc == 0) ran.status = WaitFor(pid);
  return ran;
}

// {"-d", ""} gives "[-d][]", so empty arguments stay visible.
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

// Binary mode keeps the bytes unchanged; a file that cannot be opened gives an empty range.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vrncli::e2e
