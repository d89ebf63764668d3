#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/process.h"
#include "unicode/quote.h"

extern char** environ;

namespace vrn {
namespace {

constexpr size_t kChunk = 64 * 1024;

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// One pipe; both ends close-on-exec so that a child only ever holds the ends
// duplicated onto its standard streams.
struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    CloseFd(read);
    CloseFd(write);
  }
};

Error MakePipe(Pipe* p) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return Error::New(std::string("pipe: ") + strerror(errno));
  p->read = fds[0];
  p->write = fds[1];
  return {};
}

std::string StartFailureText(const std::string& path, int err) {
  if (err == ENOENT) return NotAtPathText(path);
  return "exec: " + QuoteLiteral(path) + ": " + strerror(err);
}

// This process's environment as the child gets it (see PassedToChild).
std::vector<char*> ChildEnvironment() {
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (PassedToChild(*entry, false)) envp.push_back(*entry);
  }
  envp.push_back(nullptr);
  return envp;
}

// Starts path with the pipes on its standard streams. The child gets an empty
// signal mask, the default SIGPIPE action whatever this process has, and the
// environment of ChildEnvironment.
Result<pid_t> Spawn(const std::string& path, const std::vector<std::string>& args, Pipe& in,
                    Pipe& out, Pipe& err) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t empty, pipe_only;
  sigemptyset(&empty);
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setsigdefault(&attr, &pipe_only);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> envp = ChildEnvironment();
  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return {-1, Error::New(StartFailureText(path, rc))};
  return {pid, {}};
}

// Blocks SIGPIPE in this thread while it lives, so that writing to a pipe
// whose reader is gone fails with EPIPE instead of ending the process; a
// SIGPIPE raised meanwhile is taken off the queue before the mask returns.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeBlock() {
    sigset_t pending;
    sigpending(&pending);
    if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
      timespec zero{};
      while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool was_pending_ = false;
};

// Writes the next piece of input; closes fd when all is written or the child
// stopped reading (a child may well end without reading its input).
void FeedInput(int& fd, std::string_view input, size_t& fed) {
  ssize_t n = write(fd, input.data() + fed, std::min(kChunk, input.size() - fed));
  if (n > 0) fed += static_cast<size_t>(n);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n < 0 || fed == input.size()) CloseFd(fd);
}

// Reads what is there into sink (or drops it when sink is null); closes fd at
// its end.
void Drain(int& fd, std::string* sink) {
  char buf[kChunk];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    CloseFd(fd);
    return;
  }
  if (sink != nullptr) sink->append(buf, static_cast<size_t>(n));
}

// Feeds input and collects standard output while draining standard error,
// until all input is taken (or refused) and the child has closed both outputs.
Error Pump(int& in, int& out, int& err, std::string_view input, std::string* collected) {
  SigpipeBlock block;
  size_t fed = 0;
  if (input.empty()) CloseFd(in);
  if (in >= 0) fcntl(in, F_SETFL, fcntl(in, F_GETFL) | O_NONBLOCK);
  while (in >= 0 || out >= 0 || err >= 0) {
    pollfd fds[3] = {{in, POLLOUT, 0}, {out, POLLIN, 0}, {err, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return Error::New(std::string("poll: ") + strerror(errno));
    }
    if (in >= 0 && fds[0].revents != 0) FeedInput(in, input, fed);
    if (out >= 0 && fds[1].revents != 0) Drain(out, collected);
    if (err >= 0 && fds[2].revents != 0) Drain(err, nullptr);
  }
  return {};
}

std::string SignalText(int sig) {
  std::string name = strsignal(sig);
  if (!name.empty()) name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  return "signal: " + name;
}

Error Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error::New(std::string("wait: ") + strerror(errno));
  }
  if (WIFSIGNALED(status)) return Error::New(SignalText(WTERMSIG(status)));
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return Error::New(ExitStatusText(WEXITSTATUS(status)));
  }
  return {};
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

Result<std::string> RunProgram(const std::string& path, const std::vector<std::string>& args,
                               std::string_view input) {
  if (path.find('/') == std::string::npos) return {"", Error::New(NotAtPathText(path))};
  Pipe in, out, err;
  for (Pipe* p : {&in, &out, &err}) {
    if (Error e = MakePipe(p)) return {"", e};
  }
  auto [pid, start_err] = Spawn(path, args, in, out, err);
  if (start_err) return {"", start_err};
  // Only the child keeps these ends; holding them would hide its end of output.
  CloseFd(in.read);
  CloseFd(out.write);
  CloseFd(err.write);

  std::string collected;
  Error pump_err = Pump(in.write, out.read, err.read, input, &collected);
  // After a failed pump, closing our ends lets the child run to its end.
  CloseFd(in.write);
  CloseFd(out.read);
  CloseFd(err.read);
  Error wait_err = Wait(pid);
  return {collected, wait_err ? wait_err : pump_err};
}

std::string LookPath(std::string_view name, std::string_view search_path) {
  if (name.empty() || name.find('/') != std::string_view::npos) return "";
  std::string_view path = search_path;
  while (!path.empty()) {
    size_t colon = path.find(':');
    std::string_view dir = path.substr(0, colon);
    path = colon == std::string_view::npos ? "" : path.substr(colon + 1);
    if (dir.empty() || dir.front() != '/') continue;
    std::string candidate = std::string(dir) + (dir.back() == '/' ? "" : "/") + std::string(name);
    if (IsExecutableFile(candidate)) return candidate;
  }
  return "";
}

}  // namespace vrn
