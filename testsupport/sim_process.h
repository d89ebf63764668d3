// The gateway-sim program as a child process, as scripts use it: it prints
// its terminal's path on its first line and serves until its standard input
// ends.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "testsupport/child.h"

namespace testsupport {

class SimProcess {
 public:
  enum class Errors { kInherited, kCaptured };

  // Starts program with args and reads its first line. Its standard error
  // goes where this process's goes, or to ReadErrors.
  static vrn::Result<std::unique_ptr<SimProcess>> Start(const std::string& program,
                                                        const std::vector<std::string>& args,
                                                        Errors errors = Errors::kInherited);

  // Its standard output up to the first line end, or what came of it
  // within 10 s.
  const std::string& first_line() const { return first_line_; }
  // The path of its terminal: the first line without its end; empty when no
  // whole line came.
  std::string port_path() const;

  // Its standard error to the end (when captured).
  std::string ReadErrors();

  void Signal(int sig) { child_->Kill(sig); }

  // The wait status once it has ended; none when it still runs after limit.
  std::optional<int> Wait(std::chrono::milliseconds limit) { return child_->Wait(limit); }
  // Ends its standard input, the sign to stop, and waits as Wait does.
  std::optional<int> Stop(std::chrono::milliseconds limit);

 private:
  explicit SimProcess(std::unique_ptr<Child> child) : child_(std::move(child)) {}
  std::unique_ptr<Child> child_;  // killed with this object if still running
  std::string first_line_;
};

}  // namespace testsupport
