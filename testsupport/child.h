// A program started as a child process from an argument vector, with its
// standard descriptors connected as a test needs them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace testsupport {

// What one of the child's standard descriptors is.
struct Stdio {
  enum Kind {
    kInherit,   // this process's own
    kPipe,      // a pipe to this process
    kClosed,    // no descriptor at all
    kBroken,    // a pipe whose read end is closed
    kFile,      // path, opened for reading and writing
    kTerminal,  // path, a terminal opened as kFile, never the controlling one
    kSameAs,    // the child's descriptor fd, once set up
  };
  Kind kind = kInherit;
  std::string path;
  int fd = -1;

  static Stdio Of(Kind kind) { return {kind, "", -1}; }
  static Stdio File(std::string path) { return {kFile, std::move(path), -1}; }
  static Stdio Terminal(std::string path) { return {kTerminal, std::move(path), -1}; }
  static Stdio SameAs(int fd) { return {kSameAs, "", fd}; }
};

struct ChildOptions {
  std::string path;               // the file to run
  std::vector<std::string> argv;  // argv[0] included
  // The whole environment as NAME=value; none: this process's.
  std::optional<std::vector<std::string>> env;
  std::string cwd;  // empty: this process's
  Stdio in, out, err;
  // A session leader: a terminal it opens becomes its controlling terminal.
  bool new_session = false;
};

class Child {
 public:
  // Starts the child. It begins with SIGPIPE at its default action, as from
  // a shell, whatever this process does with it.
  static vrn::Result<std::unique_ptr<Child>> Start(const ChildOptions& opts);
  ~Child();  // a child still running is killed and reaped
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // This side of the piped descriptors; -1 where there is no pipe.
  int in() const { return in_; }
  int out() const { return out_; }
  int err() const { return err_; }
  void CloseIn();

  void Kill(int sig);
  // The child's process ID; -1 once it has been reaped.
  pid_t pid() const { return pid_; }

  // Reads the piped standard output and standard error into out and err
  // until the child closes them or limit has passed.
  void Drain(std::string* out, std::string* err, std::chrono::milliseconds limit);

  // The wait status once the child has ended; none when it still runs after
  // limit.
  std::optional<int> Wait(std::chrono::milliseconds limit);

 private:
  Child() = default;
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
};

// The path of this program, for a test that starts itself again as a child.
std::string SelfPath();

// The exit status in a wait status; -1 when the child died by a signal or
// has not ended.
int ExitStatus(std::optional<int> wait_status);

// Reads fd a byte at a time until what was read ends with end (not empty),
// fd ends, or no byte comes within wait; never reads past end.
std::string ReadUntil(int fd, std::string_view end, std::chrono::milliseconds wait);

}  // namespace testsupport
