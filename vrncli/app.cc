/*
 * Builds the vrncli command-line application and runs it. NewApp puts the debug and interactive
 * flags, the command table and the Before hook together, and Main hands that app and the arguments
 * to cliapp::Run. Before either ends the run early or sets client.Dev to the discovered port. Main
 * calls StartUp first and turns std::bad_alloc into status 1.
 */
#include "vrncli/app.h"

#include <new>

#include "vrncli/actions.h"
#include "vrncli/discovery.h"
#include "vrncli/records.h"

namespace vrncli {
namespace {

using cliapp::BoolFlag;
using cliapp::StringFlag;

// One builder for the three commands that offer JSON output, so that their flag names and help
// stay the same.
cliapp::Flag JsonFlag() { return BoolFlag({"json", "j"}, "Output in JSON"); }

std::vector<cliapp::Command> Commands() {
  return {
      {"get-config", {"gc"}, "get gateway config", "", {JsonFlag()}, getConfigAction},
      {"set-config",
       {"sc"},
       "set gateway config",
       "JSON config string",
       {StringFlag({"f"}, "specify a JSON config file")},
       setConfigAction},
      {"get-status", {"gs"}, "get gateway status", "", {JsonFlag()}, getStatusAction},
      {"get-file",
       {"gf"},
       "get a file from the gateway",
       "remotefile localfile",
       {},
       getFileAction},
      {"post-file",
       {"pf"},
       "post a file to the gateway",
       "localfile remotefile",
       {},
       postFileAction},
      {"update-app",
       {"ua"},
       "update app on gateway with specified file and signature",
       "app_file sig_file",
       {},
       updateAppAction},
      {"get-link-code", {"glc"}, "get a link code", "", {JsonFlag()}, getLinkCodeAction},
      {"gen-cert", {"cert"}, "Generate and Sign the Chip Certificate", "", {}, generateCertificate},
      {"get-cert", {}, "Get Certificate from the Chip Certificate", "", {}, getCertificate},
      {"validate-cert",
       {"vc"},
       "Validate the Chip Certificate",
       "",
       {StringFlag({"cert"}, "specify a certificate for validation")},
       validateCertificate},
      {"reboot", {}, "Reboot Gateway", "", {}, rebootAction},
      {"restart-app", {}, "Restart Gateway Application", "", {}, restartAppAction},
  };
}

}  // namespace

cliapp::App NewApp() {
  cliapp::App app;
  app.name = "vrncli";
  app.usage = "varnel interface";
  app.version = "1.1.0";
  app.flags = {BoolFlag({"debug", "d"}, "print debug information"),
               BoolFlag({"interactive", "i"}, "run interactive mode")};
  app.commands = Commands();
  app.before = Before;
  return app;
}

cliapp::Outcome Before(const cliapp::Context& ctx) {
  // Interactive mode is only a stub: it writes one line and exits with 0 before any port is
  // sought.
  if (ctx.Bool("interactive")) {
    (void)ctx.out().Write("running interactive mode\n");
    return cliapp::Outcome::Exit(0);
  }
  // When no command is left after the global flags, help is shown and the run ends with 0, again
  // without touching the port.
  if (ctx.NArg() == 0) {
    ctx.ShowAppHelp();
    return cliapp::Outcome::Exit(0);
  }
  // Discovery starts from port_setting and may write to the error writer; a failure ends the run
  // with status 1 and its text.
  auto [port, err] = DiscoverPort(port_setting, ctx.err());
  if (err) return cliapp::Outcome::ExitError(err.text(), 1);
  client.Dev = port;
  if (ctx.Bool("debug")) (void)ctx.err().Write("found USB device: " + port + "\n");
  return {};
}

int Main(const std::vector<std::string>& args, std::optional<std::uint32_t> cert_key,
         vrn::Writer& out, vrn::Writer& err) {
  // Input can ask for more memory than there is (an endless file, say); that
  // ends the command like any other failure. What held the memory is freed
  // by the time the message is written.
  try {
    // StartUp hands cert_key on to the client before any command runs.
    StartUp(cert_key);
    return cliapp::Run(NewApp(), args, out, err);
  } catch (const std::bad_alloc&) {
    (void)err.Write("out of memory\n");
    return 1;
  }
}

}  // namespace vrncli
