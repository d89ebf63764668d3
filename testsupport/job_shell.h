// A user's job-control shell on a pseudo-terminal: Debian's bash, interactive,
// with its line editor, as the session leader whose controlling terminal the
// test types into. It gives the terminal to each foreground job and takes it
// back, with its own settings, when the job stops or ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "testsupport/child.h"
#include "testsupport/pty_pair.h"

namespace testsupport {

class JobShell {
 public:
  // The shell's prompt, alone on the screen's last line when it waits.
  static constexpr char kPrompt[] = "[shell] ";

  // Starts the shell with env (NAME=value, beside its own TERM and HOME) and
  // home as its home folder, where it keeps its start-up file; returns once
  // it shows its prompt.
  static vrn::Result<std::unique_ptr<JobShell>> Start(const std::vector<std::string>& env,
                                                      const std::string& home);
  JobShell(const JobShell&) = delete;
  JobShell& operator=(const JobShell&) = delete;

  // Types keys on the terminal; false when they cannot all go.
  bool Type(std::string_view keys) { return pty_.Send(keys); }
  // What the terminal shows up to and with the first text, or all that came
  // before wait ran out.
  std::string ShownUntil(std::string_view text,
                         std::chrono::milliseconds wait = std::chrono::seconds(10));
  // Types the command line and Enter, and gives what the command wrote before
  // the shell's next prompt (its own line end included, the typed line not).
  std::string Run(const std::string& command_line);

  // The shell's one child, the process that it started for a command; -1
  // when there is none.
  pid_t Job() const;

 private:
  JobShell() = default;
  PtyPair pty_;
  std::unique_ptr<Child> shell_;
};

}  // namespace testsupport
