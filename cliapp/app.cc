/*
 * Runs a command-line application described by an App. Global flags are parsed from the arguments
 * after the program path, and help, version and the before hook are handled in that order. Then
 * the first positional argument picks a command, whose own flags are parsed from the rest. A
 * Runner holds the streams and the command table with a help command appended, and any unknown
 * name is handed to the help action as a topic. Usage reports and help screens go to out with
 * status 0; Finish writes failure messages to err.
 */
#include "cliapp/app.h"

#include <cstddef>
#include <utility>

#include "cliapp/help.h"

namespace cliapp {
namespace {

// Status for a help topic that matches no command, which an unknown command name also reaches.
constexpr int kNoTopicStatus = 3;

// The program's own lines are written without looking at the outcome.
void Put(vrn::Writer& writer, std::string_view text) { (void)writer.Write(text); }

// The text after the last backslash or slash of the program path.
std::string HelpName(const std::vector<std::string>& args) {
  if (args.empty()) return "";
  // Both separators count, so "C:\odd/dir\tool.exe" gives "tool.exe".
  std::size_t sep = args[0].find_last_of("/\\");
  return sep == std::string::npos ? args[0] : args[0].substr(sep + 1);
}

template <typename T>
std::vector<T> With(std::vector<T> items, std::vector<T> more) {
  for (T& item : more) items.push_back(std::move(item));
  return items;
}

class Runner {
 public:
  Runner(const App& app, const std::vector<std::string>& args, vrn::Writer& out, vrn::Writer& err)
      : app_(app),
        args_(args),
        out_(out),
        err_(err),
        help_name_(HelpName(args)),
        commands_(With(app.commands, {HelpCommand()})) {
    // The help entry is the last element, and its action captures this Runner, so it is valid only
    // while the Runner lives.
    commands_.back().action = [this](const Context& ctx) { return HelpAction(ctx); };
  }

  int Run() {
    FlagSet global(GlobalFlags(app_));
    // Skips the program path; with no arguments at all, rest is empty.
    std::vector<std::string> rest(args_.empty() ? args_.end() : args_.begin() + 1, args_.end());
    bool parsed = global.Parse(rest);
    // The two-forms report is checked before the parse result, so it wins even when a later
    // argument is unknown.
    if (std::string report = global.TwoFormsReport(); !report.empty()) {
      return Report(report + "\n" + AppHelp());
    }
    if (!parsed) return Report("Incorrect Usage.\n\n" + AppHelp());
    // Help is checked before version, so "-v -h" prints help.
    if (global.Bool("help")) return Report(AppHelp());
    if (global.Bool("version")) return Report(VersionLine(app_));
    Context ctx(global, AppHelp(), out_, err_);
    if (app_.before) {
      Outcome outcome = app_.before(ctx);
      // A failing hook also prints its message and the app help on out. Finish then writes the
      // message to err.
      if (outcome.is_exit_error()) Put(out_, outcome.message() + "\n\n" + AppHelp());
      if (!outcome.ok()) return Finish(outcome);
    }
    if (ctx.NArg() > 0) {
      if (const Command* command = Lookup(ctx.Arg(0))) {
        return RunCommand(*command, {ctx.Args().begin() + 1, ctx.Args().end()});
      }
    }
    return Finish(HelpAction(ctx));
  }

 private:
  std::string AppHelp() const { return cliapp::AppHelp(app_, help_name_); }
  std::string HelpOf(const Command& command) const { return CommandHelp(command, help_name_); }

  int Report(const std::string& text) {
    Put(out_, text);
    return 0;
  }

  const Command* Lookup(const std::string& name) const {
    for (const Command& command : commands_) {
      if (command.name == name) return &command;
      for (const std::string& alias : command.aliases) {
        if (alias == name) return &command;
      }
    }
    return nullptr;
  }

  int RunCommand(const Command& command, const std::vector<std::string>& args) {
    FlagSet flags(With(command.flags, {HelpFlag()}));
    // At command level an unparsable argument is reported before two forms, the reverse of the
    // global order.
    if (!flags.Parse(ReorderCommandArgs(args))) {
      return Report("Incorrect Usage.\n\n" + HelpOf(command));
    }
    if (std::string report = flags.TwoFormsReport(); !report.empty()) {
      return Report(report + "\n\n" + HelpOf(command));
    }
    if (flags.Bool("help")) return Report(HelpOf(command));
    if (!command.action) return 0;
    return Finish(command.action(Context(flags, AppHelp(), out_, err_)));
  }

  // The help command's action, which also answers a name that matches no
  // command: the first positional argument is the topic.
  Outcome HelpAction(const Context& ctx) {
    if (ctx.NArg() == 0) {
      Put(out_, AppHelp());
      return {};
    }
    const std::string topic = ctx.Arg(0);
    // An explicit empty argument lists the commands instead of printing the full app help.
    if (topic.empty()) {
      Put(out_, CommandListHelp(app_, help_name_));
      return {};
    }
    if (const Command* command = Lookup(topic)) {
      Put(out_, HelpOf(*command));
      return {};
    }
    return Outcome::ExitError("No help topic for '" + topic + "'", kNoTopicStatus);
  }

  int Finish(const Outcome& outcome) {
    // An Exit outcome returns its status without writing anything, and an ExitError with an empty
    // message writes nothing either.
    if (outcome.is_exit_error() && !outcome.message().empty()) {
      Put(err_, outcome.message() + "\n");
    }
    return outcome.ok() ? 0 : outcome.status();
  }

  const App& app_;
  const std::vector<std::string>& args_;
  vrn::Writer& out_;
  vrn::Writer& err_;
  std::string help_name_;
  std::vector<Command> commands_;
};

}  // namespace

void Context::ShowAppHelp() const { Put(out_, app_help_); }

int Run(const App& app, const std::vector<std::string>& args, vrn::Writer& out, vrn::Writer& err) {
  return Runner(app, args, out, err).Run();
}

}  // namespace cliapp
