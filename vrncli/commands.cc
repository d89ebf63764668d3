// The bodies of get-config, set-config, get-status and get-link-code.
#include "vrncli/commands.h"

#include <memory>
#include <string>

#include "platform/file.h"
#include "platform/stream.h"
#include "vrncli/records.h"
#include "vrnpb/accessors.h"
#include "vrnpb/json_read.h"
#include "vrnpb/json_write.h"
#include "vrnpb/text.h"

namespace vrncli {

vrn::Error getConfig(const cliapp::Context& ctx) {
  auto [config, err] = client.GetConfig();
  if (err) return err;
  // Only the JSON form reports a failed write; the text form ignores it.
  if (ctx.Bool("json")) return vrnpb::writeJSON(config, ctx.out());
  (void)vrnpb::writeText(config, ctx.out());
  return {};
}

vrn::Error setConfig(const cliapp::Context& ctx, vrnpb::CONFIG* config) {
  // The document is read to its end before the port is opened; the file stays
  // open until the body ends.
  std::unique_ptr<vrn::InputFile> file;
  std::string path = ctx.String("f");
  if (!path.empty()) {
    auto [opened, err] = vrn::OpenForReading(path);
    if (err) return err;
    file = std::move(opened);
    if (auto rerr = vrnpb::readConfigJSON(*file, config)) return rerr;
  } else {
    if (ctx.NArg() != 1) return vrn::Error::New("invalid usage");
    vrn::StringReader in(ctx.Arg(0));
    if (auto rerr = vrnpb::readConfigJSON(in, config)) return rerr;
  }
  return client.SetConfig(*config);
}

vrn::Error getStatus(const cliapp::Context& ctx) {
  auto [status, err] = client.GetStatus();
  if (err) return err;
  if (ctx.Bool("json")) {
    (void)vrnpb::writeJSON(status, ctx.out());
  } else {
    (void)vrnpb::writeText(status, ctx.out());
  }
  return {};
}

vrn::Error getLinkCode(const cliapp::Context& ctx) {
  auto [status, err] = client.GetStatus();
  if (err) return err;
  vrnpb::LinkCodeRecord record{vrnpb::GetLinkCode(&status), vrnpb::GetLinkCodeExpiration(&status),
                               vrnpb::GetSerialNumber(&status)};
  if (ctx.Bool("json")) {
    (void)vrnpb::writeJSON(record, ctx.out());
    return {};
  }
  (void)ctx.out().Write("link code: " + record.LinkCode + "\n");
  (void)ctx.out().Write("expiration (minutes): " + std::to_string(record.Expiration) + "\n");
  (void)ctx.out().Write("serial number: " + record.SerialNumber + "\n");
  return {};
}

}  // namespace vrncli
