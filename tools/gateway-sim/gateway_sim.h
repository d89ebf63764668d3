// A gateway simulator for tests and demos: it opens a pseudo-terminal and
// answers the gateway's serial protocol on it, one reply frame per request
// frame, from a background thread.
//
// Typical use in a test:
//
//   gatewaysim::Options opts;
//   opts.status.set_serialnumber("SN42");
//   auto [sim, err] = gatewaysim::Simulator::Start(opts);
//   ASSERT_FALSE(err) << err.text();
//   client.Dev = sim->slave_path();
//   sim->AddFault({.action = gatewaysim::Fault::kResponseCode,
//                  .method = vrnpb::USBFRAME::STATUS_GET, .code = 7});
//   ... run the client ...
//   EXPECT_EQ(sim->requests().at(0).body, std::string("\x08\x01", 2));
//
// Every public member may be called from any thread while the simulator
// serves. Destroying the simulator stops its thread and closes the terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "vrnpb/vrnpb.pb.h"

namespace gatewaysim {

// The STATUS answered unless Options says otherwise: a plausible gateway with
// serial number "VRN-SIM-0001", link code "LC-123456" valid for 15 minutes.
vrnpb::STATUS DefaultStatus();

// A validity period given in seconds since the epoch.
struct Validity {
  std::time_t not_before = 0;
  std::time_t not_after = 0;
};

// One exchange as the serving thread saw it, for timing measurements.
struct ExchangeTiming {
  std::int32_t method = 0;    // the request's requestMethod; 0 when it did not decode
  std::uint32_t seq_num = 0;  // its ftp.seqNum; 0 when absent
  // When the read that brought the request's end flag returned.
  std::chrono::steady_clock::time_point received{};
  // When the reply's last byte had been written (or, under a silence fault,
  // when the reply was withheld).
  std::chrono::steady_clock::time_point replied{};
};

struct Options {
  // Answered to STATUS_GET. Its serialNumber also names the device
  // certificate's subject (serialNumber + "-ATECC").
  vrnpb::STATUS status = DefaultStatus();
  // The configuration store's first content (CONFIG_GET before any SET).
  vrnpb::CONFIG config{};
  // The magicKey that GENCERT and SIGNCERT must carry.
  std::uint32_t magic = 0;
  // PEM file of the card certificate: its subject becomes the device
  // certificate's issuer and its key checks SIGNCERT signatures. Empty: the
  // issuer is CN=<GENCERT.issuer> and every signature is refused.
  std::string card_cert_path{};
  // Directory of the file store; empty keeps the files in memory. Names that
  // cannot be a plain file name there are escaped (see FileNameOnDisk).
  std::string files_dir{};
  // The shellResp for every shell command; unset echoes the command line.
  std::optional<std::string> shell_response{};
  // Subject common name of the device certificate; unset: serialNumber + "-ATECC".
  std::optional<std::string> cert_cn{};
  // Validity of the device certificate; unset: Jan 1 of GENCERT.startYear
  // 00:00:00 to Dec 31 of GENCERT.endYear 23:59:59 UTC.
  std::optional<Validity> validity{};
  // Called on the serving thread after each reply, with nothing locked; not
  // called for a request answered by hanging up.
  std::function<void(const ExchangeTiming&)> on_exchange{};
};

// Changes what goes on the wire for requests that match it. The request is
// always recorded and handled as usual first (a refused upload block is still
// stored, for instance); the fault only alters or replaces the reply.
struct Fault {
  enum Action {
    kResponseCode,    // the usual reply with responseCode = code (any int32)
    kNoResponseCode,  // the usual reply without responseCode
    kWrongSeqNum,     // the usual reply with ftp.seqNum = request's + 1
    kNoPayload,       // the usual reply without any payload field
    kSilence,         // no reply at all
    kGarbage,         // FF FF FF 7E: a frame that does not decode
    kRawReply,        // bytes, written as they are (no stuffing, no end flag added)
    kSplitWrites,     // the usual reply in writes of chunk bytes, pause apart
    kLateReply,       // the usual reply, written after pause
    kHangUp,          // closes the terminal: the simulator serves no more
  };
  static constexpr int kEvery = std::numeric_limits<int>::max();

  Action action = kResponseCode;
  // The request kind it applies to (a USBFRAME::RequestMethod number); unset:
  // any request, also one that did not decode.
  std::optional<std::int32_t> method{};
  // Only FTP requests whose ftp.seqNum is at least this.
  std::optional<std::uint32_t> from_block{};
  // How many matching requests it hits; kEvery for all of them.
  int times = 1;
  // kResponseCode: the code; unset leaves the code out, like kNoResponseCode.
  std::optional<std::int32_t> code{};
  // kRawReply: the bytes to write.
  std::string bytes{};
  // kSplitWrites: bytes per write, and the pause after each write.
  // kLateReply: the pause before the reply.
  std::size_t chunk = 1;
  std::chrono::milliseconds pause{1};
};

// One request as received.
struct Request {
  std::string body{};       // the frame's bytes with the stuffing undone
  bool decoded = false;     // whether body decoded into frame
  vrnpb::USBFRAME frame{};  // the decoded request (empty when not decoded)
};

class Simulator {
 public:
  // Opens a pseudo-terminal and starts serving on it. Fails when the terminal
  // cannot be opened or the card certificate cannot be read.
  static vrn::Result<std::unique_ptr<Simulator>> Start(const Options& opts);

  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;
  ~Simulator();  // stops serving and closes the terminal

  // The path a client opens, e.g. /dev/pts/7.
  const std::string& slave_path() const;

  // Faults are tried in the order added; the first that matches a request
  // hits it and is used up after `times` hits.
  void AddFault(Fault fault);
  void ClearFaults();

  // Every request received so far, in order.
  std::vector<Request> requests() const;

  // The configuration store.
  vrnpb::CONFIG config() const;
  void set_config(const vrnpb::CONFIG& config);
  void set_status(const vrnpb::STATUS& status);

  // The file store: completed uploads and files put here. file() is unset
  // for a file that the store does not hold.
  std::optional<std::string> file(const std::string& name) const;
  void put_file(const std::string& name, const std::string& data);

  // What the gateway was asked to do: files named by accepted FTP_UPDATE
  // requests, and the REBOOT and RESTART_APP commands received.
  std::vector<std::string> updates() const;
  int reboots() const;
  int restarts() const;

  // The device certificate in DER, assembled by an accepted SIGNCERT; empty
  // before that.
  std::string certificate() const;

  struct State;

 private:
  explicit Simulator(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The name under which files_dir stores name: bytes other than letters,
// digits, '-', '_' and '.' and a leading '.' become %XX (upper-case hex), so
// that no name reaches outside the directory. The empty name becomes "%".
std::string FileNameOnDisk(const std::string& name);

}  // namespace gatewaysim
