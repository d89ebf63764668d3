// A pseudo-terminal. This side holds the master, where a test or the
// simulator plays the gateway or the user; the slave, named by its path,
// stands in for the gateway's serial port or a user's terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace testsupport {

class PtyPair {
 public:
  PtyPair() = default;  // nothing open
  // A master, close-on-exec and non-blocking, and the path of its slave.
  static vrn::Result<PtyPair> Open();
  ~PtyPair() { HangUp(); }
  PtyPair(PtyPair&& other) noexcept;
  PtyPair& operator=(PtyPair&& other) noexcept;

  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }

  // Opens the slave too, raw from the start (no echo, no line editing, all
  // 256 values), and holds it, so that a client's close is no hang-up.
  vrn::Error HoldSlaveRaw();

  // Hands bytes to the slave's reader; false when they cannot all go
  // within two seconds.
  bool Send(std::string_view bytes);
  // What the slave's writer wrote: exactly count bytes, or what came before
  // the bounded wait ran out.
  std::string Receive(std::size_t count, int wait_ms = 2000);
  // Everything the slave's writer wrote that arrives within wait_ms.
  std::string Drain(int wait_ms);
  // Everything written to the slave until the last process that has it open
  // closes it, or what came before wait_ms ran out. Only once the slave is
  // open elsewhere: before, the master reads as hung up.
  std::string ReadUntilClosed(int wait_ms);

  // Closes the master and a held slave: the slave's next read fails.
  void HangUp();

 private:
  bool WaitFor(short events, int wait_ms);

  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

// The text that drawing on a terminal shows, for output drawn line by line
// from the start of an empty screen: carriage returns dropped, a move of the
// cursor to the right (Wine's console draws blanks so) as that many spaces,
// every other control sequence dropped.
std::string ShownText(std::string_view drawn);

// The settings of the terminal open as fd, as text, for comparisons; on a
// pseudo-terminal the master gives those of its slave.
std::string TerminalSettings(int fd);

}  // namespace testsupport
