#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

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

Error ReadLine(int fd, std::string* line) {
  for (;;) {
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error::New(std::string("reading the terminal: ") + strerror(errno));
    if (n == 0) return Error::New("reading the terminal: input ended before a line end");
    if (c == '\n') break;
    line->push_back(c);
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
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet.c_lflag |= ICANON;
  // Echo goes off before the prompt shows, and TCSAFLUSH drops anything typed
  // ahead of it, so no keystroke of the secret is ever echoed.
  tcsetattr(fd, TCSAFLUSH, &quiet);
  WriteAll(fd, prompt);
  std::string line;
  Error err = ReadLine(fd, &line);
  tcsetattr(fd, TCSAFLUSH, &saved);
  WriteAll(fd, "\n");
  close(fd);
  if (err) return {std::nullopt, err};
  return {std::move(line), {}};
}

}  // namespace vrn
