// The built program run as a user runs it: exact standard output, standard
// error and exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/case_table.h"
#include "testsupport/files.h"
#include "testsupport/program_run.h"
#include "tools/gateway-sim/gateway_sim.h"
#include "vrncli/e2e_platform.h"

namespace {

using testsupport::Case;
using testsupport::Joined;
using testsupport::Ran;

// The program under test is looked up once, on the first call, and shared by every later run. The
// options carry env as the run's environment and argv0 as the name it is invoked by, which
// HelpNameIsTheLastElementOfTheInvokedPath sets to a Windows path.
Ran RunProgram(const std::vector<std::string>& args, std::vector<std::string> env,
               std::string argv0 = "") {
  static const testsupport::Program program = testsupport::ProgramUnderTest(VRNCLI_BIN);
  testsupport::RunOptions opts;
  opts.env = std::move(env);
  opts.argv0 = std::move(argv0);
  return testsupport::Run(program, args, opts);
}

// kNoGateway leaves VRNCLI_PORT unset, so discovery has no port to find. kAnyPort names /dev/null
// as the port: enough for discovery to pass in the cases that stop at help or a usage report
// before any exchange.
const std::vector<std::string> kNoGateway = {"PATH=/usr/bin:/bin"};
const std::vector<std::string> kAnyPort = {"PATH=/usr/bin:/bin", "VRNCLI_PORT=/dev/null"};

// The two big screens, byte for byte (TABs included), as golden files.
std::string Golden(const std::string& name) {
  // The golden files are read from the source tree's testdata directory, not from the build's, so
  // editing one changes what the next run expects.
  return testsupport::ReadFile(testsupport::SourcePath("vrncli/testdata/" + name));
}

const std::string kAppHelp = Golden("app-help.golden");
const std::string kCommandListHelp = Golden("command-list-help.golden");

// A command help from its name line, its usage line and its one option line
// (empty for a command without flags of its own).
std::string CommandHelp(const std::string& name_line, const std::string& usage_line,
                        const std::string& option_line) {
  // For example, CommandHelp("a - b", "a [x]", "") gives "NAME:\n   a - b\n\nUSAGE:\n   a [x]\n".
  // A non-empty option line adds "\nOPTIONS:\n   " with the option, then a closing line of three
  // spaces and a line end.
  std::string help = "NAME:\n   " + name_line + "\n\nUSAGE:\n   " + usage_line + "\n";
  if (option_line.empty()) return help;
  return help + "\nOPTIONS:\n   " + option_line + "\n   \n";
}

std::string GetConfigHelp() {
  return CommandHelp("vrncli get-config - get gateway config",
                     "vrncli get-config [command options] [arguments...]",
                     "--json, -j\tOutput in JSON");
}

const std::string kDiscoveryFailed = "USB device could not be found";
const std::string kIncorrect = "Incorrect Usage.\n\n";

// Every case runs under the same env. Comparing standard output, standard error and status is left
// to testsupport::Check.
void Check(const std::vector<std::string>& env, const std::vector<Case>& cases) {
  testsupport::Check(
      cases, [&env](const std::vector<std::string>& args) { return RunProgram(args, env); });
}

// The program without a gateway or with its port set through VRNCLI_PORT.
class VrncliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // On Windows the port comes from the registry, so VRNCLI_PORT cannot steer these cases.
    if (vrncli::e2e::ThisPlatform().windows) {
      GTEST_SKIP() << "Windows finds the gateway in the registry, not through VRNCLI_PORT";
    }
  }
};

TEST_F(VrncliTest, WithoutGatewayOnlyHelpVersionAndTheStubWork) {
  const std::string two_forms = "Cannot use two forms of the same flag: d debug\n";
  // A failed discovery prints its message twice: on standard error alone, and on standard output
  // followed by a blank line and the whole app help, with status 1. Help, version and the
  // interactive stub exit 0 before discovery. An unknown flag or a repeated flag also exits 0 with
  // a report. "--version=false" is not a version request, so discovery runs.
  const std::string failed_out = kDiscoveryFailed + "\n\n" + kAppHelp;
  const std::string failed_err = kDiscoveryFailed + "\n";
  Check(kNoGateway,
        {
            {{}, kAppHelp, "", 0},
            {{"-d"}, kAppHelp, "", 0},
            {{"-h", "reboot"}, kAppHelp, "", 0},
            {{"-v"}, "vrncli version 1.1.0\n", "", 0},
            {{"-v", "-h"}, kAppHelp, "", 0},
            {{"-i", "reboot"}, "running interactive mode\n", "", 0},
            {{"--interactive=true", "-d", "nosuch"}, "running interactive mode\n", "", 0},
            {{"-i", "-h"}, kAppHelp, "", 0},
            {{"-x", "reboot"}, kIncorrect + kAppHelp, "", 0},
            {{"--debug", "-d", "-x"}, two_forms + kAppHelp, "", 0},
            {{"--version=false", "reboot"}, failed_out, failed_err, 1},
            {{"-d", "reboot"}, failed_out, failed_err, 1},
            {{"help"}, failed_out, failed_err, 1},
            {{"nosuch"}, failed_out, failed_err, 1},
        });
}

TEST_F(VrncliTest, CommandLookupAndUsageReportsAfterDiscovery) {
  // With a port, an empty command name lists the commands, while a bare "help" or "h" shows the
  // app help. Bad flags after a command report Incorrect Usage before that command's help, still
  // with status 0.
  Check(kAnyPort, {
                      {{""}, kCommandListHelp, "", 0},
                      {{"help", ""}, kCommandListHelp, "", 0},
                      {{"help"}, kAppHelp, "", 0},
                      {{"h"}, kAppHelp, "", 0},
                      {{"help", "gc"}, GetConfigHelp(), "", 0},
                      {{"gc", "--json=yes"}, kIncorrect + GetConfigHelp(), "", 0},
                      {{"get-config", "-d"}, kIncorrect + GetConfigHelp(), "", 0},
                      {{"get-config", "-v"}, kIncorrect + GetConfigHelp(), "", 0},
                      {{"get-config", "-j", "--json"},
                       "Cannot use two forms of the same flag: j json\n\n" + GetConfigHelp(),
                       "",
                       0},
                  });
}

TEST_F(VrncliTest, CommandHelpScreens) {
  const std::string json = "--json, -j\tOutput in JSON";
  const std::vector<std::vector<std::string>> screens = {
      {"get-config", "vrncli get-config - get gateway config",
       "vrncli get-config [command options] [arguments...]", json},
      {"set-config", "vrncli set-config - set gateway config",
       "vrncli set-config [command options] JSON config string",
       "-f value\tspecify a JSON config file"},
      {"get-status", "vrncli get-status - get gateway status",
       "vrncli get-status [command options] [arguments...]", json},
      {"get-file", "vrncli get-file - get a file from the gateway",
       "vrncli get-file remotefile localfile", ""},
      {"post-file", "vrncli post-file - post a file to the gateway",
       "vrncli post-file localfile remotefile", ""},
      {"update-app", "vrncli update-app - update app on gateway with specified file and signature",
       "vrncli update-app app_file sig_file", ""},
      {"get-link-code", "vrncli get-link-code - get a link code",
       "vrncli get-link-code [command options] [arguments...]", json},
      {"gen-cert", "vrncli gen-cert - Generate and Sign the Chip Certificate",
       "vrncli gen-cert [arguments...]", ""},
      {"get-cert", "vrncli get-cert - Get Certificate from the Chip Certificate",
       "vrncli get-cert [arguments...]", ""},
      {"validate-cert", "vrncli validate-cert - Validate the Chip Certificate",
       "vrncli validate-cert [command options] [arguments...]",
       "--cert value\tspecify a certificate for validation"},
      {"reboot", "vrncli reboot - Reboot Gateway", "vrncli reboot [arguments...]", ""},
      {"restart-app", "vrncli restart-app - Restart Gateway Application",
       "vrncli restart-app [arguments...]", ""},
      {"help", "vrncli help - Shows a list of commands or help for one command",
       "vrncli help [command]", ""},
  };
  // Each screen is asked for as "<name> x -h": the stray argument does not stop -h. The alias
  // cases below take cases[7], [9] and [12], which are gen-cert, validate-cert and help by their
  // order in screens. Reordering screens changes what those cases expect.
  std::vector<Case> cases;
  for (const auto& s : screens)
    cases.push_back({{s[0], "x", "-h"}, CommandHelp(s[1], s[2], s[3]), "", 0});
  // Aliases name the same commands; cert is gen-cert's alias, not validate-cert's flag.
  cases.push_back({{"help", "cert"}, cases[7].out, "", 0});
  cases.push_back({{"vc", "--help"}, cases[9].out, "", 0});
  cases.push_back({{"help", "h"}, cases[12].out, "", 0});
  Check(kAnyPort, cases);
}

TEST_F(VrncliTest, HelpNameIsTheLastElementOfTheInvokedPath) {
  // The name shown in help is what follows the last backslash of argv0, so "C:\tools\vrncli.exe"
  // shows as "vrncli.exe".
  Ran ran = RunProgram({"help", "reboot"}, kAnyPort, "C:\\tools\\vrncli.exe");
  EXPECT_EQ(ran.out, CommandHelp("vrncli.exe reboot - Reboot Gateway",
                                 "vrncli.exe reboot [arguments...]", ""));
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(ran.status, 0);
}

class GatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh simulator, so its counters and request log start at zero.
    auto [sim, err] = gatewaysim::Simulator::Start(gatewaysim::Options{});
    ASSERT_FALSE(err) << err.text();
    sim_ = std::move(sim);
    env_ = {"PATH=/usr/bin:/bin"};
    // PortEnv adds whatever entries this platform needs to point the program at the simulator's
    // slave.
    for (std::string& entry : platform_.PortEnv(sim_->slave_path())) env_.push_back(entry);
  }

  const vrncli::e2e::Platform& platform_ = vrncli::e2e::ThisPlatform();
  std::unique_ptr<gatewaysim::Simulator> sim_;
  std::vector<std::string> env_;
};

TEST_F(GatewayTest, RebootAndRestartAppSendTheirCommand) {
  // The extra argument "ignored" does not stop reboot from sending its command.
  Ran ran = RunProgram({"reboot", "ignored"}, env_);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(sim_->reboots(), 1);

  // -d reports the discovered port on standard error only.
  ran = RunProgram({"-d", "restart-app"}, env_);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "found USB device: " + platform_.FoundPort(sim_->slave_path()) + "\n");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(sim_->restarts(), 1);
  // The reboot count stays 1: restart-app sends no reboot.
  EXPECT_EQ(sim_->reboots(), 1);
}

// An unknown command is reported only once discovery has found the gateway.
TEST_F(GatewayTest, UnknownCommandAfterDiscovery) {
  const std::string found = "found USB device: " + platform_.FoundPort(sim_->slave_path()) + "\n";
  // An unknown command exits with status 3, after discovery, and after the -d report when -d is
  // given.
  Check(env_, {
                  {{"Reboot"}, "", "No help topic for 'Reboot'\n", 3},
                  {{"-d", "nosuch"}, "", found + "No help topic for 'nosuch'\n", 3},
                  {{"help", "nosuch", "reboot"}, "", "No help topic for 'nosuch'\n", 3},
              });
  // No request reaches the gateway for an unknown command.
  EXPECT_EQ(sim_->requests().size(), 0u);
}

TEST_F(GatewayTest, RefusedCommandFailsWithTheCodeName) {
  struct Refusal {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  // A refused reply exits with status 1. Code 2 is reported by its name, while code 7 comes out as
  // plain digits.
  const std::vector<Refusal> refusals = {
      {{"reboot"}, 2, "ERROR_BAD_REQUEST\n"},
      {{"restart-app"}, 7, "7\n"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(Joined(r.args));
    gatewaysim::Fault fault;
    fault.action = gatewaysim::Fault::kResponseCode;
    fault.method = 8;  // CMD
    fault.code = r.code;
    // The fault is added before each run, so every run meets its own refusal code.
    sim_->AddFault(fault);
    Ran ran = RunProgram(r.args, env_);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, r.err);
    EXPECT_EQ(ran.status, 1);
  }
}

}  // namespace
