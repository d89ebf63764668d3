/*
 * Wraps each command body as a cliapp action. The body gets the context, or just the writer it
 * needs, and Outcome turns a set error into an exit error carrying its text, and an unset one into
 * a default Outcome.
 */
#include "vrncli/actions.h"

#include "vrncli/commands.h"
#include "vrncli/records.h"
#include "vrnpb/vrnpb.pb.h"

namespace vrncli {
namespace {

constexpr int kFailureStatus = 1;

cliapp::Outcome Outcome(const vrn::Error& err) {
  if (err) return cliapp::Outcome::ExitError(err.text(), kFailureStatus);
  return {};
}

}  // namespace

cliapp::Outcome getConfigAction(const cliapp::Context& ctx) { return Outcome(getConfig(ctx)); }

cliapp::Outcome setConfigAction(const cliapp::Context& ctx) {
  // setConfig gets a fresh, empty vrnpb::CONFIG to work on.
  vrnpb::CONFIG config;
  return Outcome(setConfig(ctx, &config));
}

cliapp::Outcome getStatusAction(const cliapp::Context& ctx) { return Outcome(getStatus(ctx)); }
cliapp::Outcome getFileAction(const cliapp::Context& ctx) { return Outcome(getFile(ctx)); }
cliapp::Outcome postFileAction(const cliapp::Context& ctx) { return Outcome(postFile(ctx)); }
cliapp::Outcome updateAppAction(const cliapp::Context& ctx) { return Outcome(updateApp(ctx)); }

cliapp::Outcome getLinkCodeAction(const cliapp::Context& ctx) { return Outcome(getLinkCode(ctx)); }

// The body takes the error writer alone, for the signer's line: gen-cert has
// neither flags nor arguments.
cliapp::Outcome generateCertificate(const cliapp::Context& ctx) {
  return Outcome(genCert(ctx.err()));
}

// get-cert needs only the output writer, where the PEM is written.
cliapp::Outcome getCertificate(const cliapp::Context& ctx) { return Outcome(getCert(ctx.out())); }

cliapp::Outcome validateCertificate(const cliapp::Context& ctx) {
  return Outcome(validateCert(ctx));
}

// reboot and restart-app ignore the context and go straight to the shared client, whose Dev Before
// has set.
cliapp::Outcome rebootAction(const cliapp::Context&) { return Outcome(client.RebootCommand()); }

cliapp::Outcome restartAppAction(const cliapp::Context&) {
  return Outcome(client.RestartAppCommand());
}

}  // namespace vrncli
