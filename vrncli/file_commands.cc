// The bodies of get-file, post-file and update-app.
#include <string>

#include "platform/file.h"
#include "vrncli/base_name.h"
#include "vrncli/commands.h"
#include "vrncli/records.h"

namespace vrncli {
namespace {

vrn::Error InvalidUsage() { return vrn::Error::New("invalid usage"); }

// Asks the file system for the size of the local file after the transfer and
// writes "<verb> <path> (<size> bytes)"; the path is written as typed.
vrn::Error Report(const cliapp::Context& ctx, const std::string& verb, const std::string& path) {
  auto [size, err] = vrn::FileSize(path);
  if (err) return err;
  (void)ctx.out().Write(verb + " " + path + " (" + std::to_string(size) + " bytes)\n");
  return {};
}

}  // namespace

vrn::Error getFile(const cliapp::Context& ctx) {
  if (ctx.NArg() != 2) return InvalidUsage();
  const std::string remote = ctx.Arg(0);
  const std::string local = ctx.Arg(1);
  if (auto err = client.GetFile(remote, local)) return err;
  return Report(ctx, "received", local);
}

vrn::Error postFile(const cliapp::Context& ctx) {
  if (ctx.NArg() != 2) return InvalidUsage();
  const std::string local = ctx.Arg(0);
  const std::string remote = ctx.Arg(1);
  if (auto err = client.PostFile(remote, local)) return err;
  return Report(ctx, "sent", local);
}

// Three separate gateway operations; the first failure ends the command.
vrn::Error updateApp(const cliapp::Context& ctx) {
  if (ctx.NArg() != 2) return InvalidUsage();
  const std::string appfile = ctx.Arg(0);
  const std::string sigfile = ctx.Arg(1);
  const std::string remote_appfile = BaseName(appfile);
  if (auto err = client.PostFile(remote_appfile, appfile)) return err;
  if (auto err = client.PostFile(BaseName(sigfile), sigfile)) return err;
  return client.UpdateAppFile(remote_appfile);
}

}  // namespace vrncli
