/*
 * Serves the simulated gateway's USB protocol: Handle echoes the request method, and Dispatch
 * picks a handler by method whose result becomes the response code. State lasts across requests:
 * status and config, the file store with its uploads in progress, reboot and restart counters, the
 * names given in update requests, and the certificate issuer. Certificate requests go GENCERT,
 * then SIGNCERT, then GETCERT, and the first two need the configured magic key.
 */
#include "tools/gateway-sim/gateway.h"

namespace gatewaysim {
namespace {

using vrnpb::USBFRAME;

constexpr std::int32_t kOk = USBFRAME::OK;
constexpr std::int32_t kBadRequest = USBFRAME::ERROR_BAD_REQUEST;
constexpr std::int32_t kNotFound = USBFRAME::ERROR_FILE_NOT_FOUND;
constexpr std::int32_t kBadSignature = USBFRAME::ERROR_BAD_SIGNATURE;

// Echoes the file name and block number so a client can match the reply to its block.
void EchoBlock(const vrnpb::FTP& req, vrnpb::USBFRAME* reply) {
  reply->mutable_ftp()->set_filename(req.filename());
  reply->mutable_ftp()->set_seqnum(req.seqnum());
}

}  // namespace

Gateway::Gateway(const Options& opts, x509::Certificate card)
    : status(opts.status),
      config(opts.config),
      files(MakeFileStore(opts.files_dir)),
      certs(std::move(card)),
      magic_(opts.magic),
      shell_response_(opts.shell_response),
      cert_cn_(opts.cert_cn),
      validity_(opts.validity) {}

vrnpb::USBFRAME Gateway::Handle(const vrnpb::USBFRAME& req) {
  vrnpb::USBFRAME reply;
  reply.set_requestmethod(req.requestmethod());
  reply.set_responsecode(Dispatch(req, &reply));
  return reply;
}

std::int32_t Gateway::Dispatch(const USBFRAME& req, USBFRAME* reply) {
  switch (req.requestmethod()) {
    case USBFRAME::STATUS_GET:
      *reply->mutable_status() = status;
      return kOk;
    case USBFRAME::CONFIG_GET:
      *reply->mutable_config() = config;
      return kOk;
    case USBFRAME::CONFIG_SET:
      return ConfigSet(req);
    case USBFRAME::FTP_POST:
      return req.has_ftp() ? FtpPost(req.ftp(), reply) : kBadRequest;
    case USBFRAME::FTP_GET:
      return req.has_ftp() ? FtpGet(req.ftp(), reply) : kBadRequest;
    case USBFRAME::FTP_UPDATE:
      return FtpUpdate(req);
    case USBFRAME::CMD:
      return Cmd(req, reply);
    case USBFRAME::GENCERT:
      return GenCert(req, reply);
    case USBFRAME::SIGNCERT:
      return SignCert(req);
    case USBFRAME::GETCERT:
      return GetCert(reply);
    default:
      return kBadRequest;
  }
}

std::int32_t Gateway::ConfigSet(const USBFRAME& req) {
  if (!req.has_config()) return kBadRequest;
  config = req.config();
  return kOk;
}

// Block 0 starts the file afresh; later blocks must follow in order. The
// file joins the store when the block flagged eof arrives.
std::int32_t Gateway::FtpPost(const vrnpb::FTP& block, USBFRAME* reply) {
  // Only length bytes of the payload are stored, so a length longer than the payload is refused.
  if (block.length() > block.payload().size()) return kBadRequest;
  if (block.seqnum() == 0) {
    // The unfinished file goes before its successor is created in its place.
    uploads_.erase(block.filename());
    uploads_[block.filename()] = Upload{files->Create(block.filename())};
  }
  auto it = uploads_.find(block.filename());
  // A block out of order, or one with no upload started, is refused but leaves any upload as it
  // was, so the client may resend the expected block.
  if (it == uploads_.end() || it->second.next != block.seqnum()) return kBadRequest;
  Upload& upload = it->second;
  if (upload.file->Append(std::string_view(block.payload()).substr(0, block.length()))) {
    // Dropping the upload drops its writer uncommitted, so the store keeps whatever it held
    // before.
    uploads_.erase(it);
    return kBadRequest;
  }
  upload.next++;
  EchoBlock(block, reply);
  if (!block.eof()) return kOk;
  auto err = upload.file->Commit();
  uploads_.erase(it);
  return err ? kBadRequest : kOk;
}

// Reads only the requested block, so that a download costs the same per
// block whatever the file's size.
std::int32_t Gateway::FtpGet(const vrnpb::FTP& req, USBFRAME* reply) {
  // Block n starts at n times kBlockSize; for a file of 2 * kBlockSize + 1 bytes, block 2 holds
  // the last byte and is flagged eof, and block 3 is refused.
  std::uint64_t offset = std::uint64_t{req.seqnum()} * kBlockSize;
  std::optional<FileBlock> block = files->Read(req.filename(), offset, kBlockSize);
  if (!block) return kNotFound;
  // An empty file still has its one (empty) block 0.
  if (offset >= block->size && !(block->size == 0 && req.seqnum() == 0)) return kBadRequest;
  EchoBlock(req, reply);
  reply->mutable_ftp()->set_payload(std::move(block->data));
  reply->mutable_ftp()->set_eof(offset + kBlockSize >= block->size);
  return kOk;
}

std::int32_t Gateway::FtpUpdate(const USBFRAME& req) {
  if (!req.has_ftp()) return kBadRequest;
  // Reading zero bytes only checks that the file exists.
  if (!files->Read(req.ftp().filename(), 0, 0)) return kNotFound;
  updates.push_back(req.ftp().filename());
  return kOk;
}

std::int32_t Gateway::Cmd(const USBFRAME& req, USBFRAME* reply) {
  const vrnpb::CMD& cmd = req.cmd();
  // An operation takes precedence over a shell command, and a request with neither is refused; the
  // reply echoes the shell command unless a fixed shell response was configured.
  if (cmd.has_operation()) {
    switch (cmd.operation()) {
      case vrnpb::CMD::REBOOT:
        ++reboots;
        return kOk;
      case vrnpb::CMD::RESTART_APP:
        ++restarts;
        return kOk;
      default:
        return kBadRequest;
    }
  }
  if (!cmd.has_shellcmd()) return kBadRequest;
  reply->mutable_cmd()->set_shellresp(shell_response_.value_or(cmd.shellcmd()));
  return kOk;
}

std::int32_t Gateway::GenCert(const USBFRAME& req, USBFRAME* reply) {
  const vrnpb::GENCERT& gen = req.gencert();
  if (!req.has_gencert() || gen.magickey() != magic_) return kBadRequest;
  // The subject common name is the status serial number plus "-ATECC", such as "SN0042-ATECC",
  // unless cert_cn is set; a configured validity replaces the requested years, and each successful
  // GENCERT replaces the pending certificate.
  CertRequest cert_req{gen.issuer(), gen.startyear(), gen.endyear(),
                       cert_cn_.value_or(status.serialnumber() + "-ATECC"), validity_};
  auto [tbs, err] = certs.Prepare(cert_req);
  if (err) return kBadRequest;
  reply->mutable_rawcert()->set_certdata(tbs.der);
  reply->mutable_rawcert()->set_sha256(tbs.sha256);
  return kOk;
}

std::int32_t Gateway::SignCert(const USBFRAME& req) {
  const vrnpb::SIGNCERT& sign = req.signcert();
  if (!req.has_signcert() || sign.magickey() != magic_ || !certs.pending()) return kBadRequest;
  // Every Complete failure, including having no card certificate, is reported as a bad signature.
  return certs.Complete(sign.signature()) ? kBadSignature : kOk;
}

std::int32_t Gateway::GetCert(USBFRAME* reply) {
  if (certs.certificate().empty()) return kNotFound;
  reply->mutable_rawcert()->set_certdata(certs.certificate());
  return kOk;
}

}  // namespace gatewaysim
