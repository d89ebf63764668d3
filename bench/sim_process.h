// The gateway-sim program as a child process, so that its memory stays out
// of the measurements of the process that runs the client.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"

namespace bench {

class SimProcess {
 public:
  // Starts program with args and waits for the terminal path it prints.
  static vrn::Result<std::unique_ptr<SimProcess>> Start(const std::string& program,
                                                        const std::vector<std::string>& args);
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  ~SimProcess();  // kills the program if Stop was not called

  const std::string& slave_path() const { return slave_path_; }

  // Ends the program's standard input and waits for it to exit with status 0.
  vrn::Error Stop();

 private:
  SimProcess(pid_t pid, int stdin_fd) : pid_(pid), stdin_fd_(stdin_fd) {}
  pid_t pid_;
  int stdin_fd_;
  std::string slave_path_;
};

}  // namespace bench
