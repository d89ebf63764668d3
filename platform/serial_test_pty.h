// Tests only: a pseudo-terminal whose slave stands in for the gateway's
// serial port, with the test acting as the gateway on the master side.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

namespace vrn::testing {

// The settings of the terminal open as fd, as text, for comparisons; on a
// pseudo-terminal the master gives those of its slave.
inline std::string TerminalSettings(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return "tcgetattr failed";
  std::string text =
      "iflag " + std::to_string(tio.c_iflag) + " oflag " + std::to_string(tio.c_oflag) + " cflag " +
      std::to_string(tio.c_cflag) + " lflag " + std::to_string(tio.c_lflag) + " speeds " +
      std::to_string(cfgetispeed(&tio)) + "/" + std::to_string(cfgetospeed(&tio)) + " cc";
  for (cc_t c : tio.c_cc) text += " " + std::to_string(c);
  return text;
}

class TestPty {
 public:
  TestPty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    char name[128];
    if (ptsname_r(master_, name, sizeof(name)) == 0) slave_path_ = name;
  }
  ~TestPty() { CloseMaster(); }
  TestPty(const TestPty&) = delete;
  TestPty& operator=(const TestPty&) = delete;

  bool ok() const { return !slave_path_.empty(); }
  const std::string& slave_path() const { return slave_path_; }
  int master() const { return master_; }

  // Plays the gateway's side: hands bytes to the port.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      if (!WaitFor(POLLOUT, 2000)) return false;
      ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (n < 0) continue;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Collects what the port wrote: exactly count bytes, or what came before
  // the bounded wait ran out.
  std::string Receive(std::size_t count, int wait_ms = 2000) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (got.size() < count) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !WaitFor(POLLIN, static_cast<int>(left.count()))) break;
      char buf[4096];
      std::size_t want = count - got.size() < sizeof(buf) ? count - got.size() : sizeof(buf);
      ssize_t n = read(master_, buf, want);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

  // Everything the port wrote that arrives within wait_ms.
  std::string Drain(int wait_ms) {
    std::string got;
    while (WaitFor(POLLIN, wait_ms)) {
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof(buf));
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

  // Hangs up: the port's next read fails.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  bool WaitFor(short events, int wait_ms) {
    pollfd p{master_, events, 0};
    return poll(&p, 1, wait_ms) > 0 && (p.revents & events) != 0;
  }

  int master_ = -1;
  std::string slave_path_;
};

}  // namespace vrn::testing
