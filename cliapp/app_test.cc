/*
 * Drives cliapp::Run end to end with a small tool of four commands and a before hook. Each case is
 * compared on standard output, standard error and exit status against exact help screens and
 * messages. Check puts a program path before each case's arguments and gives every run fresh
 * writers, so the cases share only the App.
 */
#include "cliapp/app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/case_table.h"

namespace cliapp {
namespace {

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  // Joins with "|" so that argument order and empty arguments stay visible, as in "args=[b|a]".
  for (const std::string& arg : args) text += (text.empty() ? "" : "|") + arg;
  return "args=[" + text + "]";
}

Outcome Print(const Context& ctx, const std::string& line) {
  (void)ctx.out().Write(line + " " + Joined(ctx.Args()) + "\n");
  return {};
}

// The hook shows when it ran: -c none makes it fail, -c exit ends the run.
Outcome Before(const Context& ctx) {
  // Reads one flag by its long name here and by its short name below; either name finds the same
  // value.
  if (ctx.String("config") == "none") return Outcome::ExitError("device not found", 1);
  if (ctx.String("c") == "exit") {
    (void)ctx.out().Write("stopping\n");
    // Exit ends the run with only the hook's own output and no message from the layer.
    return Outcome::Exit(0);
  }
  if (ctx.Bool("d")) (void)ctx.err().Write("debug on\n");
  return {};
}

App TestApp() {
  // The fields in order are name, usage, version, flags, commands and the before hook.
  App app{"tool", "a test tool", "0.9.1", {}, {}, Before};
  app.flags = {BoolFlag({"debug", "d"}, "print debug information"),
               StringFlag({"config", "c"}, "config file")};
  // list-everything has no action, so running it writes nothing and ends with 0. fail passes its
  // first argument as the message, with status 4.
  app.commands = {
      {"show",
       {"s"},
       "show things",
       "",
       {BoolFlag({"json", "j"}, "Output in JSON")},
       [](const Context& ctx) {
         return Print(ctx, std::string("show json=") + (ctx.Bool("json") ? "true" : "false"));
       }},
      {"put",
       {"p"},
       "put a thing",
       "src dst",
       {StringFlag({"f"}, "a file")},
       [](const Context& ctx) { return Print(ctx, "put f=" + ctx.String("f")); }},
      {"fail",
       {},
       "always fails",
       "",
       {},
       [](const Context& ctx) { return Outcome::ExitError(ctx.Arg(0), 4); }},
      {"list-everything", {"l"}, "list all", "", {}, nullptr},
  };
  return app;
}

const char kAppHelp[] =
    "NAME:\n"
    "   tool - a test tool\n"
    "\n"
    "USAGE:\n"
    "   tool [global options] command [command options] [arguments...]\n"
    "   \n"
    "VERSION:\n"
    "   0.9.1\n"
    "   \n"
    "COMMANDS:\n"
    "     show, s\t\tshow things\n"
    "     put, p\t\tput a thing\n"
    "     fail\t\talways fails\n"
    "     list-everything, l\tlist all\n"
    "\n"
    "GLOBAL OPTIONS:\n"
    "   --debug, -d\t\t\tprint debug information\n"
    "   --config value, -c value\tconfig file\n"
    "   --help, -h\t\t\tshow help\n"
    "   --version, -v\t\tprint the version\n"
    "   \n";

// Printed when the help topic is an explicit empty argument.
const char kCommandListHelp[] =
    "NAME:\n"
    "   tool - a test tool\n"
    "\n"
    "USAGE:\n"
    "   tool command [command options] [arguments...]\n"
    "\n"
    "COMMANDS:\n"
    "     show, s\t\tshow things\n"
    "     put, p\t\tput a thing\n"
    "     fail\t\talways fails\n"
    "     list-everything, l\tlist all\n"
    "\n"
    "OPTIONS:\n"
    "   --debug, -d\t\t\tprint debug information\n"
    "   --config value, -c value\tconfig file\n"
    "   --help, -h\t\t\tshow help\n"
    "   --version, -v\t\tprint the version\n"
    "   \n";

const char kShowHelp[] =
    "NAME:\n"
    "   tool show - show things\n"
    "\n"
    "USAGE:\n"
    "   tool show [command options] [arguments...]\n"
    "\n"
    "OPTIONS:\n"
    "   --json, -j\tOutput in JSON\n"
    "   \n";

const char kPutHelp[] =
    "NAME:\n"
    "   tool put - put a thing\n"
    "\n"
    "USAGE:\n"
    "   tool put [command options] src dst\n"
    "\n"
    "OPTIONS:\n"
    "   -f value\ta file\n"
    "   \n";

// The fail command declares no flags, and its expected help has no OPTIONS section.
const char kFailHelp[] =
    "NAME:\n"
    "   tool fail - always fails\n"
    "\n"
    "USAGE:\n"
    "   tool fail [arguments...]\n";

const char kHelpHelp[] =
    "NAME:\n"
    "   tool help - Shows a list of commands or help for one command\n"
    "\n"
    "USAGE:\n"
    "   tool help [command]\n";

const std::string kIncorrect = "Incorrect Usage.\n\n";

// Runs each case, its arguments after program as the program's path.
void Check(const std::string& program, const std::vector<testsupport::Case>& cases) {
  const App app = TestApp();
  testsupport::Check(cases, [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    vrn::StringWriter out, err;
    int status = cliapp::Run(app, argv, out, err);
    return testsupport::Ran{out.text(), err.text(), status};
  });
}

TEST(RunTest, GlobalLevel) {
  // "--h" is accepted because one or two dashes may precede any name. "=false" and "=0" switch
  // help and version off, so the hook runs. Repeating "-d" is not two forms. After "--", "-c" is a
  // positional, so it becomes a help topic with status 3.
  Check("/usr/local/bin/tool", {
                                   {{}, kAppHelp, "", 0},
                                   {{"-h"}, kAppHelp, "", 0},
                                   {{"--h"}, kAppHelp, "", 0},
                                   {{"-help", "show"}, kAppHelp, "", 0},
                                   {{"-v"}, "tool version 0.9.1\n", "", 0},
                                   {{"--version"}, "tool version 0.9.1\n", "", 0},
                                   {{"-v", "-h"}, kAppHelp, "", 0},
                                   {{"--version=false", "-c", "exit"}, "stopping\n", "", 0},
                                   {{"--help=0", "-c", "exit"}, "stopping\n", "", 0},
                                   {{"-d", "-d", "-c", "exit"}, "stopping\n", "", 0},
                                   {{"--", "-c", "exit"}, "", "No help topic for '-c'\n", 3},
                               });
}

TEST(RunTest, GlobalUsageReports) {
  // The names follow declaration order, not argument order, so both orders report "d debug".
  const std::string two_forms = "Cannot use two forms of the same flag: d debug\n";
  // An unknown "-x" loses to the two-forms report. "-c none -x show" fails to parse before the
  // hook runs, so "device not found" never appears. "maybe" and the empty word are not boolean
  // words, and a trailing "-c" has no value.
  Check("tool", {
                    {{"-d", "--debug"}, two_forms + kAppHelp, "", 0},
                    {{"--debug", "-d"}, two_forms + kAppHelp, "", 0},
                    {{"-debug", "--d", "-x"}, two_forms + kAppHelp, "", 0},
                    {{"-c", "a", "--config=b"},
                     "Cannot use two forms of the same flag: c config\n" + std::string(kAppHelp),
                     "",
                     0},
                    {{"-c", "none", "-x", "show"}, kIncorrect + kAppHelp, "", 0},
                    {{"---d"}, kIncorrect + kAppHelp, "", 0},
                    {{"-=d"}, kIncorrect + kAppHelp, "", 0},
                    {{"--=d"}, kIncorrect + kAppHelp, "", 0},
                    {{"-D"}, kIncorrect + kAppHelp, "", 0},
                    {{"-d=maybe"}, kIncorrect + kAppHelp, "", 0},
                    {{"-d="}, kIncorrect + kAppHelp, "", 0},
                    {{"-c"}, kIncorrect + kAppHelp, "", 0},
                });
}

TEST(RunTest, HookAndCommandLookup) {
  // A failing hook prints its message with the app help on standard output and the message alone
  // on standard error, and no command runs. Lookup is case-sensitive, so "Show" is a missing topic
  // like "nosuch", and an empty name lists the commands. "fail" without an argument still ends
  // with 4 but writes nothing to standard error.
  Check("tool", {
                    {{"-c", "none", "show"},
                     "device not found\n\n" + std::string(kAppHelp),
                     "device not found\n",
                     1},
                    {{"-c", "exit", "show"}, "stopping\n", "", 0},
                    {{"-d", "show"}, "show json=false args=[]\n", "debug on\n", 0},
                    {{"-d", "nosuch", "show"}, "", "debug on\nNo help topic for 'nosuch'\n", 3},
                    {{"Show"}, "", "No help topic for 'Show'\n", 3},
                    {{""}, kCommandListHelp, "", 0},
                    {{"s", "x"}, "show json=false args=[x]\n", "", 0},
                    {{"list-everything"}, "", "", 0},
                    {{"fail", "it broke"}, "", "it broke\n", 4},
                    {{"fail"}, "", "", 4},
                });
}

TEST(RunTest, CommandFlagsAndArguments) {
  const std::string json = "show json=true args=[]\n";
  // Flags after positionals move to the front, so "s a -j b" is parsed as "-j b a", giving args b
  // then a. A string flag takes the next argument even when it starts with a dash. "--" stays a
  // positional once a positional precedes it, and so does a lone "-". Parsing stops at "y" in "-f
  // x y -f z", while "-f x -f z" keeps the later value.
  Check("tool", {
                    {{"show", "-j"}, json, "", 0},
                    {{"show", "--json"}, json, "", 0},
                    {{"show", "-json"}, json, "", 0},
                    {{"show", "--j"}, json, "", 0},
                    {{"show", "--json=True"}, json, "", 0},
                    {{"show", "-j=f"}, "show json=false args=[]\n", "", 0},
                    {{"s", "a", "-j", "b"}, "show json=true args=[b|a]\n", "", 0},
                    {{"put", "x", "-f"}, "put f=x args=[]\n", "", 0},
                    {{"put", "-f", "-x"}, "put f=-x args=[]\n", "", 0},
                    {{"put", "-f="}, "put f= args=[]\n", "", 0},
                    {{"put", "-f=a=b", "c"}, "put f=a=b args=[c]\n", "", 0},
                    {{"put", "--", "-a", "b"}, "put f= args=[-a|b]\n", "", 0},
                    {{"put", "a", "--", "b"}, "put f= args=[a|--|b]\n", "", 0},
                    {{"put", "a", "-f", "x", "--", "-b"}, "put f=x args=[a|--|-b]\n", "", 0},
                    {{"put", "-", "-f", "x"}, "put f=x args=[-]\n", "", 0},
                    {{"put", "-f", "x", "y", "-f", "z"}, "put f=x args=[y|-f|z]\n", "", 0},
                    {{"put", "-f", "x", "-f", "z"}, "put f=z args=[]\n", "", 0},
                });
}

TEST(RunTest, CommandUsageReportsAndHelp) {
  // At command level the two-forms report is followed by a blank line before the command help.
  const std::string two_forms = "Cannot use two forms of the same flag: j json\n\n";
  // Here an unknown flag wins over two forms, and global flags such as "-d" and "-v" are unknown
  // to a command. Thanks to the reordering, "-h" after positionals still shows help, and
  // "-h=false" leaves help off so fail runs with "boom".
  Check("tool", {
                    {{"show", "-j", "--json"}, two_forms + kShowHelp, "", 0},
                    {{"show", "--json", "-j"}, two_forms + kShowHelp, "", 0},
                    {{"show", "-j", "--json", "-x"}, kIncorrect + kShowHelp, "", 0},
                    {{"show", "--json=yes"}, kIncorrect + kShowHelp, "", 0},
                    {{"show", "-d"}, kIncorrect + kShowHelp, "", 0},
                    {{"show", "-v"}, kIncorrect + kShowHelp, "", 0},
                    {{"put", "-f"}, kIncorrect + kPutHelp, "", 0},
                    {{"put", "a", "b", "-h"}, kPutHelp, "", 0},
                    {{"put", "-h", "--help"},
                     "Cannot use two forms of the same flag: h help\n\n" + std::string(kPutHelp),
                     "",
                     0},
                    {{"fail", "--help"}, kFailHelp, "", 0},
                    {{"fail", "-h=false", "boom"}, "", "boom\n", 4},
                });
}

TEST(RunTest, HelpCommand) {
  // Only the first topic counts. The help command answers for itself by name, by alias and through
  // its own "-h". In "help show -j", the "-j" is parsed by the help command, which does not know
  // it.
  Check("tool", {
                    {{"help"}, kAppHelp, "", 0},
                    {{"h"}, kAppHelp, "", 0},
                    {{"help", "show"}, kShowHelp, "", 0},
                    {{"h", "s"}, kShowHelp, "", 0},
                    {{"help", "put", "show"}, kPutHelp, "", 0},
                    {{"help", "help"}, kHelpHelp, "", 0},
                    {{"help", "h"}, kHelpHelp, "", 0},
                    {{"help", "-h"}, kHelpHelp, "", 0},
                    {{"help", "--", "-j"}, "", "No help topic for '-j'\n", 3},
                    {{"help", "nosuch", "show"}, "", "No help topic for 'nosuch'\n", 3},
                    {{"help", ""}, kCommandListHelp, "", 0},
                    {{"help", "show", "-j"}, kIncorrect + kHelpHelp, "", 0},
                });
}

TEST(RunTest, HelpNameIsTheLastElementOfTheProgramPath) {
  const std::string usage = "   tool.exe help [command]\n";
  // Backslashes and slashes both count as separators, so every one of these paths yields
  // "tool.exe" in the help screen.
  for (const std::string program :
       {"C:\\tools\\tool.exe", "./bin/tool.exe", "tool.exe", "C:\\odd/dir\\tool.exe"}) {
    SCOPED_TRACE(program);
    vrn::StringWriter out, err;
    EXPECT_EQ(cliapp::Run(TestApp(), {program, "help", "help"}, out, err), 0);
    EXPECT_EQ(out.text(),
              "NAME:\n   tool.exe help - Shows a list of commands or help for one command\n\n"
              "USAGE:\n" +
                  usage);
  }
}

}  // namespace
}  // namespace cliapp
