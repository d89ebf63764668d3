// A terminal prompt's part in job control (POSIX only): it works only while
// its job holds the terminal, and it hears of a stop before the process
// stops, so that it can give the terminal back as it found it and start over
// once the job is continued.
#pragma once

#include <signal.h>

#include "platform/error.h"

namespace vrn {

// Returns once this process's group is the foreground group of the
// terminal open as fd. A background job stops by SIGTTOU, as any job that
// touches its terminal does, and goes on once the shell continues it; in
// the background again, it stops again. The error when it cannot wait:
// SIGTTOU ignored, blocked or caught, or its process group orphaned (the
// system stops no such group).
Error WaitForForeground(int fd);

// While one lives, SIGTSTP, SIGTTIN and SIGTTOU (typed Ctrl-Z, or sent with
// kill) do not stop the process: they are held until WaitForInput, which
// reports the first to arrive. The caller undoes what it did to the terminal
// and then calls StopBy. Signals that the process ignores stay ignored. One
// at a time.
class StopCatcher {
 public:
  StopCatcher();
  ~StopCatcher();  // a stop still held then takes effect
  StopCatcher(const StopCatcher&) = delete;
  StopCatcher& operator=(const StopCatcher&) = delete;

  // Waits until fd has something to read (or has hung up): 0 then, or else
  // the stop signal that arrived first.
  Result<int> WaitForInput(int fd);

 private:
  sigset_t waiting_mask_;   // the mask that WaitForInput waits under
  sigset_t previous_mask_;  // the mask before the catcher
  struct sigaction previous_[3];
  bool caught_[3];
};

// Stops the process by sig, with the signal's default action, and returns
// once it is continued (at once when the system stops no such process).
void StopBy(int sig);

}  // namespace vrn
