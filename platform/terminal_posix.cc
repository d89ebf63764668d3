#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <iterator>

#include "platform/terminal.h"

namespace vrn {
namespace {

// The signals that may end the process while it waits at the prompt: the
// keyboard's interrupt and quit, a polite kill, the terminal hanging up.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

// The terminal whose settings the prompt changed and the settings it had,
// for the signal handler; g_terminal is -1 while no prompt is open.
volatile sig_atomic_t g_terminal = -1;
termios g_saved_settings;

// An interrupt at the prompt gives the terminal its settings back, then ends
// the process by the same signal, as it would have without the prompt. The
// signal is blocked while this runs, so the re-raised one is delivered, with
// its default action, as soon as the handler returns.
extern "C" void RestoreTerminalAndReraise(int sig) {
  int saved_errno = errno;
  int fd = g_terminal;
  if (fd >= 0) {
    tcsetattr(fd, TCSANOW, &g_saved_settings);
    (void)!write(fd, "\n", 1);
  }
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved_errno;
}

// While it lives, an interrupt restores the terminal before it ends the
// process. Signals that the process ignores stay ignored.
class InterruptGuard {
 public:
  InterruptGuard(int fd, const termios& saved) {
    g_saved_settings = saved;
    g_terminal = fd;
    struct sigaction restore {};
    restore.sa_handler = RestoreTerminalAndReraise;
    sigemptyset(&restore.sa_mask);
    for (int sig : kInterrupts) sigaddset(&restore.sa_mask, sig);
    for (size_t i = 0; i < std::size(kInterrupts); ++i) {
      sigaction(kInterrupts[i], &restore, &previous_[i]);
      if (previous_[i].sa_handler == SIG_IGN) sigaction(kInterrupts[i], &previous_[i], nullptr);
    }
  }
  ~InterruptGuard() {
    for (size_t i = 0; i < std::size(kInterrupts); ++i) {
      sigaction(kInterrupts[i], &previous_[i], nullptr);
    }
    g_terminal = -1;
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction previous_[std::size(kInterrupts)]{};
};

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// Wipes the secret's whole buffer when it goes out of scope, after a return
// value has taken its copy.
class SecretWiper {
 public:
  explicit SecretWiper(std::string* secret) : secret_(secret) {}
  ~SecretWiper() { explicit_bzero(secret_->data(), secret_->capacity()); }
  SecretWiper(const SecretWiper&) = delete;
  SecretWiper& operator=(const SecretWiper&) = delete;

 private:
  std::string* secret_;
};

// Appends c to the secret; a buffer that has to grow is wiped before it is
// given back, so no copy of the secret stays behind in freed memory.
void AppendSecret(std::string* secret, char c) {
  if (secret->size() == secret->capacity()) {
    std::string bigger;
    bigger.reserve(2 * secret->capacity() + 16);
    bigger.append(*secret);
    explicit_bzero(secret->data(), secret->size());
    secret->swap(bigger);
  }
  secret->push_back(c);
}

Error ReadLine(int fd, std::string* line) {
  for (;;) {
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error::New(std::string("reading the terminal: ") + strerror(errno));
    if (n == 0) return Error::New("reading the terminal: input ended before a line end");
    if (c == '\n') break;
    AppendSecret(line, c);
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return {};
}

}  // namespace

Result<std::optional<std::string>> ReadSecretFromTerminal(std::string_view prompt) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {std::nullopt, {}};
  termios saved;
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return {std::nullopt, {}};
  }
  std::string line;
  line.reserve(64);
  SecretWiper wipe_line(&line);
  Error err;
  {
    InterruptGuard guard(fd, saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ICANON;
    // Echo goes off before the prompt shows, and TCSAFLUSH drops anything
    // typed ahead of it, so no keystroke of the secret is ever echoed.
    tcsetattr(fd, TCSAFLUSH, &quiet);
    WriteAll(fd, prompt);
    err = ReadLine(fd, &line);
    tcsetattr(fd, TCSAFLUSH, &saved);
  }
  WriteAll(fd, "\n");
  close(fd);
  if (err) return {std::nullopt, err};
  return {std::optional<std::string>(line), {}};
}

}  // namespace vrn
