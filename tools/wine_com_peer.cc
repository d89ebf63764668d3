// The far end of a Wine COM port in the Windows tests (tools/wine-tests).
//
//   wine_com_peer LINK
//
// Opens a pseudo-terminal, takes it as this process's controlling terminal
// (so that wineserver, which opens the device itself, never does and is
// never hung up with it), links LINK (a $WINEPREFIX/dosdevices/comN entry) to
// its slave and answers each frame (bytes up to and including 0x7E):
//   "!settings"  one line of the port's settings as the gateway would see them
//   "!hangup"    closes the pseudo-terminal and ends: the port is hung up
//   otherwise    the frame is sent back unchanged, in two writes 50 ms apart
// Ends on SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "testsupport/pty_pair.h"

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

const char* Speed(speed_t s) {
  switch (s) {
    case B9600:
      return "9600";
    case B115200:
      return "115200";
    default:
      return "other";
  }
}

const char* Size(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS7:
      return "7";
    case CS8:
      return "8";
    default:
      return "other";
  }
}

// What reaches the gateway: speed, character format, flow control, and
// whether bytes pass untouched (no canonical mode, echo or output mapping).
std::string Settings(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return "tcgetattr failed";
  auto on = [](bool b) { return b ? "on" : "off"; };
  std::string s = "speed ";
  s += Speed(cfgetospeed(&t));
  s += " bits ";
  s += Size(t.c_cflag);
  s += (t.c_cflag & PARENB) ? " parity on" : " parity none";
  s += (t.c_cflag & CSTOPB) ? " stop 2" : " stop 1";
  s += std::string(" crtscts ") + on(t.c_cflag & CRTSCTS);
  s += std::string(" ixon ") + on(t.c_iflag & IXON);
  s += std::string(" ixoff ") + on(t.c_iflag & IXOFF);
  s += std::string(" icanon ") + on(t.c_lflag & ICANON);
  s += std::string(" echo ") + on(t.c_lflag & ECHO);
  s += std::string(" opost ") + on(t.c_oflag & OPOST);
  s += std::string(" icrnl ") + on(t.c_iflag & ICRNL);
  return s;
}

// Answers one frame; false when the peer is to end.
bool Answer(int master, int slave, const std::string& frame) {
  if (frame == "!settings\x7E") return WriteAll(master, Settings(slave) + "\x7E");
  if (frame == "!hangup\x7E") return false;
  std::size_t half = frame.size() / 2;
  if (!WriteAll(master, std::string_view(frame).substr(0, half))) return false;
  usleep(50 * 1000);
  return WriteAll(master, std::string_view(frame).substr(half));
}

// Points link at target atomically, replacing what was there.
bool Link(const std::string& target, const std::string& link) {
  std::string tmp = link + ".new";
  unlink(tmp.c_str());
  return symlink(target.c_str(), tmp.c_str()) == 0 && rename(tmp.c_str(), link.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: wine_com_peer LINK\n");
    return 2;
  }
  signal(SIGHUP, SIG_IGN);  // our own hang-up at the end
  if (setsid() < 0) return perror("setsid"), 1;
  auto [pty, err] = testsupport::PtyPair::Open();
  if (err) return fprintf(stderr, "pty: %s\n", err.text().c_str()), 1;
  // Blocking reads and writes: this loop waits for nothing else.
  const int master = pty.master();
  if (fcntl(master, F_SETFL, 0) != 0) return perror("fcntl"), 1;
  const std::string slave_path = pty.slave_path();
  int slave = open(slave_path.c_str(), O_RDWR);
  if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) return perror("controlling tty"), 1;
  if (!Link(slave_path, argv[1])) return perror("link"), 1;

  std::string frame;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    for (ssize_t i = 0; i < n; ++i) {
      frame += buf[i];
      if (buf[i] != '\x7E') continue;
      if (!Answer(master, slave, frame)) {
        // Hanging up: the slave kept by this process must go too.
        close(slave);
        pty.HangUp();
        return 0;
      }
      frame.clear();
    }
  }
}
