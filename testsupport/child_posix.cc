/*
 * Starts a child with posix_spawn, wiring each standard descriptor as its Stdio asks. Plumbing
 * gathers the spawn's file actions and pipes; after the spawn, the child's pipe ends are closed
 * here and this side's piped ends move into the Child. The Child owns those descriptors and the
 * process ID until its destructor closes them and kills and reaps a child not yet waited for.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "testsupport/child.h"

extern char** environ;

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers point into texts, so texts must outlive their use; the final null ends the vector
// as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> ptrs;
  for (std::string& text : texts) ptrs.push_back(text.data());
  ptrs.push_back(nullptr);
  return ptrs;
}

bool Piped(const Stdio& s) { return s.kind == Stdio::kPipe || s.kind == Stdio::kBroken; }

// The spawn actions and the pipes of the three standard descriptors: ends[i]
// is this side's end of descriptor i's pipe, child_ends[i] the child's.
class Plumbing {
 public:
  Plumbing() { posix_spawn_file_actions_init(&actions_); }
  ~Plumbing() {
    posix_spawn_file_actions_destroy(&actions_);
    CloseChildEnds();
    for (int& fd : ends) Close(fd);
  }

  vrn::Error Add(int target, const Stdio& s) {
    if (Piped(s)) {
      int p[2];
      if (pipe2(p, O_CLOEXEC) != 0) return vrn::Error::New(std::string("pipe: ") + strerror(errno));
      // For standard input the child reads p[0] and this side writes p[1]; for output and error it
      // is the other way round.
      ends[target] = target == 0 ? p[1] : p[0];
      child_ends[target] = target == 0 ? p[0] : p[1];
      // Closed before the child starts, so that its very first write fails.
      if (s.kind == Stdio::kBroken) Close(ends[target]);
      // Both pipe ends carry O_CLOEXEC, so only this duplicate, whose flag dup2 clears, survives
      // into the child.
      posix_spawn_file_actions_adddup2(&actions_, child_ends[target], target);
    } else if (s.kind == Stdio::kFile || s.kind == Stdio::kTerminal) {
      const int flags = s.kind == Stdio::kTerminal ? O_RDWR | O_NOCTTY : O_RDWR;
      posix_spawn_file_actions_addopen(&actions_, target, s.path.c_str(), flags, 0);
    } else if (s.kind == Stdio::kClosed) {
      posix_spawn_file_actions_addclose(&actions_, target);
    } else if (s.kind == Stdio::kSameAs) {
      // s.fd names the child's descriptor as set up by earlier actions; Start adds them in order
      // 0, 1, 2, so SameAs(0) on output refers to standard input as already opened.
      posix_spawn_file_actions_adddup2(&actions_, s.fd, target);
    }
    return {};
  }

  posix_spawn_file_actions_t* actions() { return &actions_; }

  void CloseChildEnds() {
    for (int& fd : child_ends) Close(fd);
  }

  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  int ends[3] = {-1, -1, -1};
  int child_ends[3] = {-1, -1, -1};

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

vrn::Result<std::unique_ptr<Child>> Child::Start(const ChildOptions& opts) {
  Plumbing plumbing;
  const Stdio* stdio[3] = {&opts.in, &opts.out, &opts.err};
  for (int fd = 0; fd < 3; ++fd) {
    if (auto err = plumbing.Add(fd, *stdio[fd])) return {nullptr, err};
  }
  if (!opts.cwd.empty()) posix_spawn_file_actions_addchdir_np(plumbing.actions(), opts.cwd.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // SETSIGDEF resets SIGPIPE to its default action in the child; SETSID makes it a session leader
  // when asked.
  posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETSIGDEF |
                                                     (opts.new_session ? POSIX_SPAWN_SETSID : 0)));
  std::vector<std::string> argv_texts = opts.argv;
  std::vector<std::string> env_texts = opts.env.value_or(std::vector<std::string>{});
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(env_texts);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, opts.path.c_str(), plumbing.actions(), &attr, argv.data(),
                       opts.env ? envp.data() : environ);
  posix_spawnattr_destroy(&attr);
  // Closing this side's copies of the child's ends lets a pipe report end of file once the child
  // closes it.
  plumbing.CloseChildEnds();
  if (rc != 0) return {nullptr, vrn::Error::New("start " + opts.path + ": " + strerror(rc))};

  std::unique_ptr<Child> child(new Child());
  child->pid_ = pid;
  int* mine[3] = {&child->in_, &child->out_, &child->err_};
  for (int fd = 0; fd < 3; ++fd) {
    // Only kPipe ends move into the Child; a kBroken end is already closed, and whatever is left
    // in plumbing its destructor closes.
    if (stdio[fd]->kind == Stdio::kPipe) std::swap(*mine[fd], plumbing.ends[fd]);
  }
  return {std::move(child), {}};
}

Child::~Child() {
  for (int fd : {in_, out_, err_}) {
    if (fd >= 0) close(fd);
  }
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void Child::CloseIn() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void Child::Kill(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

void Child::Drain(std::string* out, std::string* err, std::chrono::milliseconds limit) {
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  std::string* sinks[2] = {out, err};
  int open = (out_ >= 0) + (err_ >= 0);
  const auto deadline = Clock::now() + limit;
  while (open > 0 && Clock::now() < deadline) {
    // The 100 ms timeout lets the deadline be checked when neither pipe has data; poll skips
    // entries whose fd is negative.
    if (poll(fds, 2, 100) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

std::optional<int> Child::Wait(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (pid_ > 0) {
    int status = 0;
    // WNOHANG keeps this loop polling every 5 ms so limit holds; after a reap pid_ is -1, so a
    // second Wait gives no value.
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      return status;
    }
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

int ExitStatus(std::optional<int> wait_status) {
  return wait_status && WIFEXITED(*wait_status) ? WEXITSTATUS(*wait_status) : -1;
}

std::string ReadUntil(int fd, std::string_view end, std::chrono::milliseconds wait) {
  std::string got;
  while (!got.ends_with(end)) {
    pollfd p{fd, POLLIN, 0};
    // wait bounds each byte's arrival, not the whole read.
    if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) break;
    char c;
    // One byte per read, so nothing after end is taken from fd.
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.push_back(c);
  }
  return got;
}

}  // namespace testsupport
