// The bodies of the commands that print the gateway's configuration and
// status, move files and handle certificates. Each returns the failure that
// ends the command, or none.
#pragma once

#include "cliapp/app.h"
#include "platform/error.h"
#include "platform/stream.h"
#include "vrnpb/vrnpb.pb.h"

namespace vrncli {

vrn::Error getConfig(const cliapp::Context& ctx);
// config is the empty record that the document is read into.
vrn::Error setConfig(const cliapp::Context& ctx, vrnpb::CONFIG* config);
vrn::Error getStatus(const cliapp::Context& ctx);
vrn::Error getLinkCode(const cliapp::Context& ctx);

vrn::Error getFile(const cliapp::Context& ctx);
vrn::Error postFile(const cliapp::Context& ctx);
vrn::Error updateApp(const cliapp::Context& ctx);

// diagnostics: where the signer writes its line when it cannot read the card.
vrn::Error genCert(vrn::Writer& diagnostics);
vrn::Error getCert(vrn::Writer& out);
vrn::Error validateCert(const cliapp::Context& ctx);

}  // namespace vrncli
