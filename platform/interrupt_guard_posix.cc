#include <errno.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <iterator>
#include <mutex>

#include "platform/interrupt_guard.h"

namespace vrn {
namespace {

// The signals that end a process from outside: the keyboard's interrupt and
// quit, a polite kill, the terminal hanging up.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

// What one guard gives back.
struct Registration {
  int fd;
  termios saved;
  InterruptCleanup cleanup;
  std::atomic<bool> published;
};

// The live guards' registrations, oldest first. The handler reads the
// entries below g_top that are published; an entry is filled before it is
// published and g_top raised, and written again only once it is neither, so
// a signal that interrupts a guard's making or release sees it whole or not
// at all. More guards than slots live at once: the newest go unregistered.
constexpr std::size_t kSlots = 16;
Registration g_slots[kSlots];
std::atomic<std::size_t> g_top{0};

// Changed under g_mutex, never in the handler: the number of live guards and
// what the interrupts did before the first of them.
std::mutex g_mutex;
std::size_t g_live = 0;
struct sigaction g_previous[std::size(kInterrupts)];
bool g_handled[std::size(kInterrupts)];

// Gives every registered terminal its settings back, newest first, with the
// cleanup its registration asks for (system calls only, which are safe in a
// handler), then ends the process by the same signal. The signals are blocked
// while this runs, so the re-raised one is delivered, with its default action,
// as soon as the handler returns.
extern "C" void RestoreAndReraise(int sig) {
  int saved_errno = errno;
  for (std::size_t i = g_top.load(); i-- > 0;) {
    const Registration& r = g_slots[i];
    if (!r.published.load()) continue;
    const InterruptCleanup& also = r.cleanup;
    if (also.discard_input) tcflush(r.fd, TCIFLUSH);
    tcsetattr(r.fd, TCSANOW, &r.saved);
    if (also.release_exclusive_use) ioctl(r.fd, TIOCNXCL);
    if (!also.farewell.empty()) (void)!write(r.fd, also.farewell.data(), also.farewell.size());
  }
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved_errno;
}

void InstallHandlers() {
  struct sigaction restore {};
  restore.sa_handler = RestoreAndReraise;
  sigemptyset(&restore.sa_mask);
  for (int sig : kInterrupts) sigaddset(&restore.sa_mask, sig);
  for (std::size_t i = 0; i < std::size(kInterrupts); ++i) {
    sigaction(kInterrupts[i], nullptr, &g_previous[i]);
    g_handled[i] = g_previous[i].sa_handler != SIG_IGN;
    if (g_handled[i]) sigaction(kInterrupts[i], &restore, nullptr);
  }
}

void PutBackHandlers() {
  for (std::size_t i = 0; i < std::size(kInterrupts); ++i) {
    if (g_handled[i]) sigaction(kInterrupts[i], &g_previous[i], nullptr);
  }
}

}  // namespace

InterruptGuard::InterruptGuard(int fd, const termios& saved, const InterruptCleanup& cleanup) {
  std::lock_guard lock(g_mutex);
  if (g_live++ == 0) InstallHandlers();
  slot_ = g_top.load();
  if (slot_ == kSlots) return;
  Registration& r = g_slots[slot_];
  r.fd = fd;
  r.saved = saved;
  r.cleanup = cleanup;
  r.published.store(true);
  g_top.store(slot_ + 1);
}

InterruptGuard::~InterruptGuard() {
  std::lock_guard lock(g_mutex);
  if (slot_ < kSlots) {
    g_slots[slot_].published.store(false);
    // Guards let go out of order leave gaps, closed once those above go.
    std::size_t top = g_top.load();
    while (top > 0 && !g_slots[top - 1].published.load()) --top;
    g_top.store(top);
  }
  if (--g_live == 0) PutBackHandlers();
}

}  // namespace vrn
