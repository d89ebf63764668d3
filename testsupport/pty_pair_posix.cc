/*
 * Implements PtyPair on POSIX: a master from posix_openpt, a slave that can be held in raw mode,
 * and bounded reads and writes through poll on the non-blocking master. The transfer methods wait
 * through WaitFor, so they end at a deadline rather than blocking. The move operations hand over
 * the descriptors and leave -1 behind, so HangUp in the destructor closes each descriptor once.
 * ShownText and TerminalSettings turn terminal output and settings into text that tests can
 * compare.
 */
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <utility>

#include "testsupport/pty_pair.h"

namespace testsupport {
namespace {

// Must run right after the failing call, before anything else can overwrite errno.
vrn::Error SystemError(const std::string& what) {
  return vrn::Error::New(what + ": " + std::strerror(errno));
}

}  // namespace

vrn::Result<PtyPair> PtyPair::Open() {
  PtyPair pty;
  // O_NONBLOCK makes reads return EAGAIN rather than hang, and O_NOCTTY keeps the master from
  // becoming this process's controlling terminal.
  pty.master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (pty.master_ < 0) return {{}, SystemError("posix_openpt")};
  // On these early returns pty's destructor closes the master already opened.
  if (grantpt(pty.master_) != 0 || unlockpt(pty.master_) != 0) return {{}, SystemError("grantpt")};
  char name[128];
  if (ptsname_r(pty.master_, name, sizeof name) != 0) return {{}, SystemError("ptsname")};
  pty.slave_path_ = name;
  return {std::move(pty), {}};
}

PtyPair::PtyPair(PtyPair&& other) noexcept
    : master_(std::exchange(other.master_, -1)),
      slave_(std::exchange(other.slave_, -1)),
      slave_path_(std::move(other.slave_path_)) {}

PtyPair& PtyPair::operator=(PtyPair&& other) noexcept {
  // Without the self-move guard, HangUp would close the very descriptors about to be kept.
  if (this != &other) {
    HangUp();
    master_ = std::exchange(other.master_, -1);
    slave_ = std::exchange(other.slave_, -1);
    slave_path_ = std::move(other.slave_path_);
  }
  return *this;
}

vrn::Error PtyPair::HoldSlaveRaw() {
  slave_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) return SystemError("open " + slave_path_);
  termios tio{};
  if (tcgetattr(slave_, &tio) != 0) return SystemError("tcgetattr");
  // cfmakeraw turns off echo, canonical line editing and signal characters and sets 8-bit
  // characters, so every byte passes unchanged.
  cfmakeraw(&tio);
  if (tcsetattr(slave_, TCSANOW, &tio) != 0) return SystemError("tcsetattr");
  return {};
}

bool PtyPair::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // Each write gets its own two-second wait, so a long send that keeps making progress can take
    // longer in total.
    if (!WaitFor(POLLOUT, 2000)) return false;
    ssize_t n = write(master_, bytes.data(), bytes.size());
    // EAGAIN and EINTR go back to polling; any other error ends the send.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (n < 0) continue;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string PtyPair::Receive(std::size_t count, int wait_ms) {
  std::string got;
  // One deadline covers the whole call, so each poll gets only what is left: with 2000 ms given
  // and 1500 ms gone, the next poll waits at most 500 ms.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (got.size() < count) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !WaitFor(POLLIN, static_cast<int>(left.count()))) break;
    char buf[4096];
    // Reading no more than is still wanted leaves later bytes in the master for the next call.
    std::size_t want = count - got.size() < sizeof(buf) ? count - got.size() : sizeof(buf);
    ssize_t n = read(master_, buf, want);
    if (n > 0) {
      got.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;  // EIO: no process has the slave open any more
    }
  }
  return got;
}

std::string PtyPair::Drain(int wait_ms) {
  std::string got;
  // Each poll restarts the wait, so Drain returns only after wait_ms passes with nothing arriving;
  // a steady stream keeps it reading.
  while (WaitFor(POLLIN, wait_ms)) {
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof(buf));
    // End of data, or any read error including EIO after a hang-up, stops draining.
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

std::string PtyPair::ReadUntilClosed(int wait_ms) {
  // The count is never reached, so only a hang-up (read of 0 or an error) or the deadline ends the
  // read.
  return Receive(std::numeric_limits<std::size_t>::max(), wait_ms);
}

void PtyPair::HangUp() {
  // Setting -1 even after closing keeps a later HangUp, such as the destructor's after an explicit
  // call, from closing the descriptor again.
  for (int* fd : {&master_, &slave_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool PtyPair::WaitFor(short events, int wait_ms) {
  pollfd p{master_, events, 0};
  // Revents holding only POLLHUP or POLLERR, without the asked-for event, counts as not ready.
  return poll(&p, 1, wait_ms) > 0 && (p.revents & events) != 0;
}

std::string ShownText(std::string_view drawn) {
  std::string shown;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i] == '\r') continue;
    if (drawn[i] != '\x1b') {
      shown.push_back(drawn[i]);
      continue;
    }
    // ESC followed by any byte but '[' drops both bytes; an ESC as the very last byte falls
    // through below and is dropped alone.
    if (i + 1 < drawn.size() && drawn[i + 1] != '[') {
      ++i;  // a two-byte sequence
      continue;
    }
    // A control sequence: ESC [, parameters and intermediates, a final byte.
    std::size_t end = i + 2;
    while (end < drawn.size() && (drawn[end] < 0x40 || drawn[end] > 0x7E)) ++end;
    if (end < drawn.size() && drawn[end] == 'C') {
      std::size_t count = 1;
      // from_chars leaves count untouched when no digits precede the C, so "\x1b[C" gives one
      // space and "\x1b[3C" three.
      std::from_chars(drawn.data() + i + 2, drawn.data() + end, count);
      shown.append(count, ' ');
    }
    // A sequence cut off at the end puts i past the last byte, which drops it.
    i = end;
  }
  return shown;
}

std::string TerminalSettings(int fd) {
  termios tio{};
  // This text in place of settings makes a comparison fail visibly.
  if (tcgetattr(fd, &tio) != 0) return "tcgetattr failed";
  // Appended piece by piece: GCC 12 warns wrongly about chains of +.
  std::string text = "iflag ";
  text += std::to_string(tio.c_iflag);
  text += " oflag ";
  text += std::to_string(tio.c_oflag);
  text += " cflag ";
  text += std::to_string(tio.c_cflag);
  text += " lflag ";
  text += std::to_string(tio.c_lflag);
  text += " speeds ";
  text += std::to_string(cfgetispeed(&tio));
  text += "/";
  text += std::to_string(cfgetospeed(&tio));
  text += " cc";
  // Every slot of the fixed-size c_cc array, in order.
  for (cc_t c : tio.c_cc) {
    text += ' ';
    text += std::to_string(c);
  }
  return text;
}

}  // namespace testsupport
