// A generic command-line application: global flags, a table of commands, a
// hook run before the command, generated help screens and usage reports.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cliapp/flag.h"
#include "platform/stream.h"

namespace cliapp {

// What a hook or an action hands back to the layer.
class [[nodiscard]] Outcome {
 public:
  Outcome() = default;  // success

  // A failure: the layer writes message (when not empty) and a line end to
  // standard error and ends the process with status.
  static Outcome ExitError(std::string message, int status) {
    return Outcome(Kind::kExitError, std::move(message), status);
  }
  // Ends the process at once with status; the layer writes nothing more.
  static Outcome Exit(int status) { return Outcome(Kind::kExit, "", status); }

  bool ok() const { return kind_ == Kind::kOk; }
  bool is_exit_error() const { return kind_ == Kind::kExitError; }
  const std::string& message() const { return message_; }
  int status() const { return status_; }

 private:
  enum class Kind { kOk, kExitError, kExit };
  Outcome(Kind kind, std::string message, int status)
      : kind_(kind), message_(std::move(message)), status_(status) {}
  Kind kind_ = Kind::kOk;
  std::string message_;
  int status_ = 0;
};

// What the layer hands to the hook and to an action: the flags of that level,
// read by any of their names, the positional arguments left after them, and
// the streams.
class Context {
 public:
  Context(const FlagSet& flags, std::string app_help, vrn::Writer& out, vrn::Writer& err)
      : flags_(flags), app_help_(std::move(app_help)), out_(out), err_(err) {}

  bool Bool(std::string_view name) const { return flags_.Bool(name); }
  std::string String(std::string_view name) const { return flags_.String(name); }
  std::size_t NArg() const { return flags_.positional().size(); }
  // The positional argument at index i, or empty past the last one.
  std::string Arg(std::size_t i) const { return i < NArg() ? flags_.positional()[i] : ""; }
  const std::vector<std::string>& Args() const { return flags_.positional(); }

  vrn::Writer& out() const { return out_; }
  vrn::Writer& err() const { return err_; }
  // Writes the application help to standard output.
  void ShowAppHelp() const;

 private:
  const FlagSet& flags_;
  std::string app_help_;
  vrn::Writer& out_;
  vrn::Writer& err_;
};

using Action = std::function<Outcome(const Context&)>;

struct Command {
  std::string name;
  std::vector<std::string> aliases;
  std::string usage;
  std::string args_usage;  // empty: "[arguments...]"
  std::vector<Flag> flags;
  Action action;
};

struct App {
  std::string name;
  std::string usage;
  std::string version;
  std::vector<Flag> flags;        // the layer appends its help and version flags
  std::vector<Command> commands;  // in help-listing order; the layer appends help
  Action before;                  // runs after the global flags, before the command lookup
};

// Runs app over the process arguments (program path first) and returns the
// status with which the process is to end.
int Run(const App& app, const std::vector<std::string>& args, vrn::Writer& out, vrn::Writer& err);

}  // namespace cliapp
