#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "platform/interrupt_guard.h"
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
// LF and a CR before it.
Error ReadLine(int fd, std::string* line) {
  // Room for the longest line a terminal keeps (4095 bytes and its end).
  std::string chunk(4096, '\0');
  SecretWiper wipe_chunk(&chunk);
  do {
    ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error::New(std::string("reading the terminal: ") + strerror(errno));
    if (n == 0) return Error::New("reading the terminal: input ended before a line end");
    for (ssize_t i = 0; i < n; ++i) AppendSecret(line, chunk[i]);
  } while (line->empty() || line->back() != '\n');
  line->pop_back();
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
    // An interrupt leaves nothing typed for the next program to read, and
    // ends the prompt's line, as the way out below does.
    InterruptGuard guard(fd, saved,
                         {.discard_input = true, .release_exclusive_use = false, .farewell = "\n"});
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
