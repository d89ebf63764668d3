// What the simulated gateway does with one decoded request: the answer,
// without any I/O. Not thread-safe; the simulator serialises calls.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/gateway-sim/device_cert.h"
#include "tools/gateway-sim/file_store.h"
#include "tools/gateway-sim/gateway_sim.h"
#include "vrnpb/vrnpb.pb.h"

namespace gatewaysim {

inline constexpr std::size_t kBlockSize = 2048;

class Gateway {
 public:
  Gateway(const Options& opts, x509::Certificate card);

  // The reply to req: requestMethod echoed, a responseCode, and its payload.
  vrnpb::USBFRAME Handle(const vrnpb::USBFRAME& req);

  vrnpb::STATUS status;
  vrnpb::CONFIG config;
  std::unique_ptr<FileStore> files;
  std::vector<std::string> updates;
  int reboots = 0;
  int restarts = 0;
  DeviceCertIssuer certs;

 private:
  // Each returns the response code and fills the reply's payload.
  std::int32_t ConfigSet(const vrnpb::USBFRAME& req);
  std::int32_t FtpPost(const vrnpb::FTP& block, vrnpb::USBFRAME* reply);
  std::int32_t FtpGet(const vrnpb::FTP& req, vrnpb::USBFRAME* reply);
  std::int32_t FtpUpdate(const vrnpb::USBFRAME& req);
  std::int32_t Cmd(const vrnpb::USBFRAME& req, vrnpb::USBFRAME* reply);
  std::int32_t GenCert(const vrnpb::USBFRAME& req, vrnpb::USBFRAME* reply);
  std::int32_t SignCert(const vrnpb::USBFRAME& req);
  std::int32_t GetCert(vrnpb::USBFRAME* reply);
  std::int32_t Dispatch(const vrnpb::USBFRAME& req, vrnpb::USBFRAME* reply);

  // An upload in progress: the file being written and the block it expects
  // next.
  struct Upload {
    std::unique_ptr<FileWriter> file;
    std::uint32_t next = 0;
  };
  std::map<std::string, Upload> uploads_;
  std::uint32_t magic_;
  std::optional<std::string> shell_response_;
  std::optional<std::string> cert_cn_;
  std::optional<Validity> validity_;
};

}  // namespace gatewaysim
