// Placeholder bodies until each command is built.
#include "vrncli/commands.h"

namespace vrncli {
namespace {

vrn::Error NotImplemented() { return vrn::Error::New("not implemented"); }

}  // namespace

vrn::Error getConfig(const cliapp::Context&) { return NotImplemented(); }
vrn::Error setConfig(const cliapp::Context&, vrnpb::CONFIG*) { return NotImplemented(); }
vrn::Error getStatus(const cliapp::Context&) { return NotImplemented(); }
vrn::Error getLinkCode(const cliapp::Context&) { return NotImplemented(); }

vrn::Error getFile(const cliapp::Context&) { return NotImplemented(); }
vrn::Error postFile(const cliapp::Context&) { return NotImplemented(); }
vrn::Error updateApp(const cliapp::Context&) { return NotImplemented(); }

vrn::Error genCert(vrn::Writer&) { return NotImplemented(); }
vrn::Error getCert(vrn::Writer&) { return NotImplemented(); }
vrn::Error validateCert(const cliapp::Context&) { return NotImplemented(); }

}  // namespace vrncli
