#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <iterator>
#include <string>

#include "platform/job_control.h"

namespace vrn {
namespace {

constexpr int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The stop signal that arrived while a catcher lived; 0: none.
volatile sig_atomic_t g_stop = 0;

extern "C" void NoteStop(int sig) { g_stop = sig; }

bool InForeground(int fd) { return tcgetpgrp(fd) == getpgrp(); }

Error CannotWait(const std::string& why) {
  return Error::New("the terminal is in use by another job, and this one cannot wait for it: " +
                    why);
}

// Why SIGTTOU would not stop this process; empty when it would.
std::string WhySigttouWouldNotStop() {
  struct sigaction action;
  sigaction(SIGTTOU, nullptr, &action);
  if (action.sa_handler == SIG_IGN) return "SIGTTOU is ignored";
  if (action.sa_handler != SIG_DFL) return "SIGTTOU is caught";
  sigset_t blocked;
  pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  if (sigismember(&blocked, SIGTTOU)) return "SIGTTOU is blocked";
  return "";
}

}  // namespace

Error WaitForForeground(int fd) {
  while (!InForeground(fd)) {
    if (std::string why = WhySigttouWouldNotStop(); !why.empty()) return CannotWait(why);
    // Output flow control from the background raises SIGTTOU, and the call
    // is made again once the job is continued; in the foreground it changes
    // nothing, unlike writing settings read before the stop.
    int rc = tcflow(fd, TCOON);
    if (rc != 0 && errno == EINTR) continue;
    if (rc != 0 && errno == EIO) return CannotWait("its process group is orphaned");
    if (rc != 0) return Error::New(std::string("waiting for the terminal: ") + strerror(errno));
    // Let through in the background: no job holds the terminal.
    if (!InForeground(fd)) return CannotWait("the system did not stop it");
  }
  return {};
}

StopCatcher::StopCatcher() {
  sigset_t stops;
  sigemptyset(&stops);
  for (int sig : kStops) sigaddset(&stops, sig);
  pthread_sigmask(SIG_BLOCK, &stops, &previous_mask_);
  // Waiting lets through only what the process let through before.
  waiting_mask_ = previous_mask_;
  g_stop = 0;
  struct sigaction note {};
  note.sa_handler = NoteStop;
  sigemptyset(&note.sa_mask);
  for (std::size_t i = 0; i < std::size(kStops); ++i) {
    sigaction(kStops[i], nullptr, &previous_[i]);
    caught_[i] = previous_[i].sa_handler != SIG_IGN;
    if (caught_[i]) sigaction(kStops[i], &note, nullptr);
  }
}

StopCatcher::~StopCatcher() {
  for (std::size_t i = 0; i < std::size(kStops); ++i) {
    if (caught_[i]) sigaction(kStops[i], &previous_[i], nullptr);
  }
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

Result<int> StopCatcher::WaitForInput(int fd) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The stop signals are let through only while this waits, so one that
    // comes at any other moment waits for it instead of being missed.
    int n = ppoll(&p, 1, nullptr, &waiting_mask_);
    if (int sig = g_stop; sig != 0) {
      g_stop = 0;
      return {sig, {}};
    }
    if (n > 0) return {0, {}};
    if (n < 0 && errno != EINTR) {
      return {0, Error::New(std::string("reading the terminal: ") + strerror(errno))};
    }
  }
}

void StopBy(int sig) {
  struct sigaction previous;
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(sig, &stop, &previous);
  sigset_t only, mask;
  sigemptyset(&only);
  sigaddset(&only, sig);
  pthread_sigmask(SIG_UNBLOCK, &only, &mask);
  raise(sig);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  sigaction(sig, &previous, nullptr);
}

}  // namespace vrn
