// The action of each command: it runs the command's body and turns a failure
// into an exit error with status 1 that carries the failure's text.
#pragma once

#include "cliapp/app.h"

namespace vrncli {

cliapp::Outcome getConfigAction(const cliapp::Context& ctx);
cliapp::Outcome setConfigAction(const cliapp::Context& ctx);
cliapp::Outcome getStatusAction(const cliapp::Context& ctx);
cliapp::Outcome getFileAction(const cliapp::Context& ctx);
cliapp::Outcome postFileAction(const cliapp::Context& ctx);
cliapp::Outcome updateAppAction(const cliapp::Context& ctx);
cliapp::Outcome getLinkCodeAction(const cliapp::Context& ctx);
cliapp::Outcome generateCertificate(const cliapp::Context& ctx);
cliapp::Outcome getCertificate(const cliapp::Context& ctx);
cliapp::Outcome validateCertificate(const cliapp::Context& ctx);
cliapp::Outcome rebootAction(const cliapp::Context& ctx);
cliapp::Outcome restartAppAction(const cliapp::Context& ctx);

}  // namespace vrncli
