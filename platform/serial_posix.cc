#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "platform/interrupt_guard.h"
#include "platform/serial.h"

namespace vrn {

namespace {

// The settings a terminal had before Open changed them. They belong to the
// terminal and outlive this opening: whoever uses it next expects them, also
// after an interrupt has ended the process mid-exchange.
struct SavedSettings {
  termios tio{};
  std::optional<InterruptGuard> guard;  // set while tio is to be given back

  int TakeFrom(int fd) {
    if (tcgetattr(fd, &tio) != 0) return errno;
    guard.emplace(
        fd, tio,
        InterruptCleanup{.discard_input = false, .release_exclusive_use = true, .farewell = {}});
    return 0;
  }
  // Restores first and lets the guard go after, so that no interrupt in
  // between leaves the terminal changed; the caller closes fd after both.
  void RestoreOn(int fd) {
    if (!guard) return;
    (void)tcsetattr(fd, TCSANOW, &tio);
    guard.reset();
  }
};

}  // namespace

struct SerialPort::Native {
  int fd = -1;
  SavedSettings saved;
};

namespace {

Error OsError(const char* op, const std::string& name, int code) {
  return Error::New(std::string(op) + " " + name + ": " + std::strerror(code));
}

// Both locks: flock first, because TIOCEXCL alone leaves a window in which
// two openers both succeed (and root ignores TIOCEXCL).
int LockExclusive(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Another opener holds the lock: report the busy device it is.
    return errno == EWOULDBLOCK ? EBUSY : errno;
  }
  if (ioctl(fd, TIOCEXCL) != 0) return errno;
  return 0;
}

int SetRaw115200(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return errno;
  cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (cfsetispeed(&tio, B115200) != 0 || cfsetospeed(&tio, B115200) != 0) return errno;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return errno;
  return 0;
}

// A pseudo-terminal has no modem lines and answers ENOTTY or EINVAL; that is
// "nothing to set", not a failure.
int SetModemLines(int fd) {
  int dtr = TIOCM_DTR;
  int rts = TIOCM_RTS;
  if (ioctl(fd, TIOCMBIS, &dtr) != 0 && errno != ENOTTY && errno != EINVAL) return errno;
  if (ioctl(fd, TIOCMBIC, &rts) != 0 && errno != ENOTTY && errno != EINVAL) return errno;
  return 0;
}

int Configure(int fd, SavedSettings& saved) {
  if (int code = LockExclusive(fd)) return code;
  if (int code = saved.TakeFrom(fd)) return code;
  if (int code = SetRaw115200(fd)) return code;
  return SetModemLines(fd);
}

// Waits for fd to become ready for events; false when wait ran out.
Result<bool> WaitReady(int fd, short events, int wait_ms) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, wait_ms);
    if (n > 0) return {true, {}};
    if (n == 0) return {false, {}};
    if (errno != EINTR) return {false, Error::New(std::strerror(errno))};
    if (wait_ms >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
  }
}

}  // namespace

Result<std::unique_ptr<SerialPort>> SerialPort::Open(const std::string& name) {
  // O_NONBLOCK: the open must not wait for a carrier; reads and writes poll.
  int fd = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {nullptr, OsError("open", name, errno)};
  NativePtr native(new Native());
  native->fd = fd;
  if (int code = Configure(fd, native->saved)) {
    native->saved.RestoreOn(fd);
    close(fd);
    return {nullptr, OsError("open", name, code)};
  }
  return {std::unique_ptr<SerialPort>(new SerialPort(name, std::move(native))), {}};
}

void SerialPort::NativeDeleter::operator()(Native* native) const { delete native; }

Result<std::size_t> SerialPort::Read(char* buf, std::size_t len, std::chrono::milliseconds wait) {
  if (native_->fd < 0) return {0, OsError("read", name_, EBADF)};
  auto [ready, err] = WaitReady(native_->fd, POLLIN, static_cast<int>(wait.count()));
  if (err) return {0, Error::New("read " + name_ + ": " + err.text())};
  if (!ready) return {0, {}};
  ssize_t n = read(native_->fd, buf, len);
  if (n > 0) return {static_cast<std::size_t>(n), {}};
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return {0, {}};
  // Ready but nothing to read is a hang-up: the device went away.
  return {0, OsError("read", name_, n == 0 ? EIO : errno)};
}

Error SerialPort::Write(std::string_view data) {
  if (native_->fd < 0) return OsError("write", name_, EBADF);
  while (!data.empty()) {
    ssize_t n = write(native_->fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return OsError("write", name_, errno);
    auto [ready, err] = WaitReady(native_->fd, POLLOUT, -1);
    if (err) return Error::New("write " + name_ + ": " + err.text());
  }
  return {};
}

Error SerialPort::Flush() {
  if (tcflush(native_->fd, TCIOFLUSH) != 0) return OsError("flush", name_, errno);
  return {};
}

Error SerialPort::Close() {
  if (native_->fd < 0) return {};
  native_->saved.RestoreOn(native_->fd);
  int fd = native_->fd;
  native_->fd = -1;
  // The exclusive flag belongs to the terminal, not to this descriptor.
  (void)ioctl(fd, TIOCNXCL);
  if (close(fd) != 0 && errno != EINTR) return OsError("close", name_, errno);
  return {};
}

}  // namespace vrn
