// File transfer: stop-and-wait blocks over one opening of the port. The local
// file is opened before the port and, being declared first, closed after it.
#include "platform/file.h"
#include "vrnconfig/vrnusb/exchange.h"
#include "vrnconfig/vrnusb/vrnusbclient.h"
#include "vrnpb/accessors.h"

namespace vrnusb {
namespace {

// Every upload block carries this many payload bytes, the first `length` of
// them file data and the rest zeros.
constexpr std::size_t kBlockSize = 2048;

// Block seq of an upload: one read from file, padded to a full payload.
vrn::Result<vrnpb::USBFRAME> UploadBlock(vrn::InputFile& file, const std::string& remote,
                                         std::uint32_t seq) {
  std::string payload(kBlockSize, '\0');
  auto [count, err] = file.Read(payload.data(), payload.size());
  if (err) return {{}, err};
  vrnpb::USBFRAME request = NewRequest(vrnpb::USBFRAME_RequestMethod_FTP_POST);
  vrnpb::FTP* ftp = request.mutable_ftp();
  ftp->set_filename(remote);
  ftp->set_seqnum(seq);
  ftp->set_length(static_cast<std::uint32_t>(count));
  ftp->set_eof(count == 0);
  ftp->set_payload(std::move(payload));
  return {std::move(request), {}};
}

}  // namespace

vrn::Error Client::PostFile(const std::string& remoteFilename,
                            const std::string& localFilename) const {
  auto [file, ferr] = vrn::OpenForReading(localFilename);
  if (ferr) return ferr;
  Iface iface(reply_timeout);
  if (auto err = iface.Open(Dev)) return err;
  for (std::uint32_t seq = 0;; ++seq) {
    auto [request, rerr] = UploadBlock(*file, remoteFilename, seq);
    if (rerr) return rerr;
    auto [reply, err] = Exchange(iface, request);
    if (err) return err;
    if (auto cerr = CheckResponse(reply, kServerSays)) return cerr;
    if (vrnpb::GetSeqNum(vrnpb::GetFtp(&reply)) != seq) return vrn::Error::New("sequence error");
    if (request.ftp().eof()) return {};
  }
}

vrn::Error Client::GetFile(const std::string& remoteFilename,
                           const std::string& localFilename) const {
  auto [file, ferr] = vrn::CreateForWriting(localFilename);
  if (ferr) return ferr;
  Iface iface(reply_timeout);
  if (auto err = iface.Open(Dev)) return err;
  // One request serves the whole download; only its seqNum changes.
  vrnpb::USBFRAME request = NewRequest(vrnpb::USBFRAME_RequestMethod_FTP_GET);
  request.mutable_ftp()->set_filename(remoteFilename);
  for (std::uint32_t seq = 0;; ++seq) {
    request.mutable_ftp()->set_seqnum(seq);
    auto [reply, err] = Exchange(iface, request);
    if (err) return err;
    if (auto cerr = CheckResponse(reply, "")) return cerr;
    const vrnpb::FTP* ftp = vrnpb::GetFtp(&reply);
    if (vrnpb::GetSeqNum(ftp) != seq) return vrn::Error::New("server replies out of sequence");
    if (auto werr = file->Write(vrnpb::GetPayload(ftp))) return werr;
    if (vrnpb::GetEof(ftp)) return {};
  }
}

vrn::Error Client::UpdateAppFile(const std::string& remoteFilename) const {
  Iface iface(install_reply_timeout);
  if (auto err = iface.Open(Dev)) return err;
  vrnpb::USBFRAME request = NewRequest(vrnpb::USBFRAME_RequestMethod_FTP_UPDATE);
  request.mutable_ftp()->set_filename(remoteFilename);
  auto [reply, err] = Exchange(iface, request);
  if (err) return err;
  return CheckResponse(reply, "");
}

}  // namespace vrnusb
