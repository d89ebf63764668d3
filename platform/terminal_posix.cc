#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "platform/interrupt_guard.h"
#include "platform/job_control.h"
#include "platform/terminal.h"

namespace vrn {
namespace {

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

// Reads one line as the terminal delivers it: in canonical mode a read gives
// at most one line, its line end last, so an LF typed literally (Ctrl-V
// Ctrl-J) stays inside the line for the caller to judge. Takes off the final
// LF and a CR before it. A stop signal ends the read: its number is the value.
Result<int> ReadLine(int fd, StopCatcher& stops, std::string* line) {
  // Room for the longest line a terminal keeps (4095 bytes and its end).
  std::string chunk(4096, '\0');
  SecretWiper wipe_chunk(&chunk);
  do {
    auto [stopped_by, err] = stops.WaitForInput(fd);
    if (err || stopped_by != 0) return {stopped_by, err};
    ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {0, Error::New(std::string("reading the terminal: ") + strerror(errno))};
    if (n == 0) return {0, Error::New("reading the terminal: input ended before a line end")};
    for (ssize_t i = 0; i < n; ++i) AppendSecret(line, chunk[i]);
  } while (line->empty() || line->back() != '\n');
  line->pop_back();
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return {0, {}};
}

// Echo goes off before the prompt shows, and TCSAFLUSH drops anything typed
// ahead of it, so no keystroke of the secret is ever echoed. A terminal that
// keeps its echo is not read.
Error TurnEchoOff(int fd, const termios& saved) {
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ICANON;
  int rc;
  while ((rc = tcsetattr(fd, TCSAFLUSH, &quiet)) != 0 && errno == EINTR) {
  }
  termios now;
  if (rc != 0 || tcgetattr(fd, &now) != 0 || (now.c_lflag & ECHO) != 0) {
    return Error::New("the terminal's echo could not be turned off");
  }
  return {};
}

// One asking: in the foreground, with the terminal's settings of the moment,
// echo off. The value is the stop signal that ended it, with nothing typed
// left in the terminal and its settings back; 0 when it ended otherwise,
// its line then ended too.
Result<int> Ask(int fd, std::string_view prompt, std::string* line) {
  if (Error err = WaitForForeground(fd)) return {0, err};
  termios saved;
  if (tcgetattr(fd, &saved) != 0) {
    return {0, Error::New(std::string("reading the terminal's settings: ") + strerror(errno))};
  }
  Result<int> asked;
  bool prompted;
  {
    StopCatcher stops;
    // An interrupt leaves nothing typed for the next program to read, and
    // ends the prompt's line, as the way out below does.
    InterruptGuard guard(fd, saved,
                         {.discard_input = true, .release_exclusive_use = false, .farewell = "\n"});
    asked.err = TurnEchoOff(fd, saved);
    prompted = !asked.err;
    if (prompted) {
      WriteAll(fd, prompt);
      asked = ReadLine(fd, stops, line);
    }
    // TCSAFLUSH drops what is typed but not read: after a stop, nothing of a
    // half-typed PIN is read by the shell, nor offered later.
    tcsetattr(fd, TCSAFLUSH, &saved);
  }
  if (asked.value == 0 && prompted) WriteAll(fd, "\n");
  return asked;
}

}  // namespace

Result<std::optional<std::string>> ReadSecretFromTerminal(std::string_view prompt) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {std::nullopt, {}};
  if (!isatty(fd)) {
    close(fd);
    return {std::nullopt, {}};
  }
  std::string line;
  line.reserve(64);
  SecretWiper wipe_line(&line);
  // After a stop the prompt starts over on a line of its own, once the job
  // is continued, and the whole line is typed anew.
  const std::string again = "\n" + std::string(prompt);
  Result<int> asked = Ask(fd, prompt, &line);
  while (!asked.err && asked.value != 0) {
    explicit_bzero(line.data(), line.size());
    line.clear();
    StopBy(asked.value);
    asked = Ask(fd, again, &line);
  }
  close(fd);
  if (asked.err) return {std::nullopt, asked.err};
  return {std::optional<std::string>(line), {}};
}

}  // namespace vrn
