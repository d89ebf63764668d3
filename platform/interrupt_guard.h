// Terminals given back as they were when an interrupt ends the process
// (POSIX only).
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace vrn {

// What an interrupt does for a terminal besides giving its settings back.
struct InterruptCleanup {
  // Drops what was typed but not yet read, before the settings go back, so
  // that a half-typed secret is not read by the next program as its input.
  bool discard_input = false;
  // Clears the terminal's exclusive use, as a normal close does, so that
  // later opens are not refused while another program keeps it open.
  bool release_exclusive_use = false;
  // Written on the terminal after its settings are back.
  std::string_view farewell;
};

// While a guard lives, SIGINT, SIGTERM, SIGQUIT and SIGHUP give the terminal
// open as fd the settings saved, with the cleanup asked for, and then end
// the process by the same signal, with its default action, as they would
// have ended it without the guard. Signals that the process ignores stay
// ignored.
//
// Make the guard before changing the settings; on the way out restore them,
// let the guard go, and only then close fd, so that an interrupt never
// touches a descriptor that is closed or already reused. Guards may nest:
// an interrupt restores the newest first, so that of two guards on one
// terminal the oldest has the last word (up to 16 guards at once; newer ones
// restore nothing). The farewell must outlive the guard (a string literal,
// say): the handler writes it as it is.
class InterruptGuard {
 public:
  InterruptGuard(int fd, const termios& saved, const InterruptCleanup& cleanup = {});
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  std::size_t slot_;  // where the registration is; past the end: none
};

}  // namespace vrn
