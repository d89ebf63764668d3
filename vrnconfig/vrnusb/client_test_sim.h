// Tests only: a client talking to the gateway simulator on a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/serial.h"
#include "testsupport/bytes.h"
#include "testsupport/temp_dir_test.h"
#include "tools/gateway-sim/gateway_sim.h"
#include "vrnconfig/vrnusb/vrnusbclient.h"

namespace vrnusb::testing {

using testsupport::Bytes;
using testsupport::Hex;

class SimTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    StartSim(gatewaysim::Options{});
  }

  void StartSim(const gatewaysim::Options& opts) {
    auto [sim, err] = gatewaysim::Simulator::Start(opts);
    ASSERT_FALSE(err) << err.text();
    sim_ = std::move(sim);
    client_.Dev = sim_->slave_path();
    client_.reply_timeout = std::chrono::milliseconds(2000);
  }

  // The bodies of the requests the gateway received, in hex.
  std::vector<std::string> Bodies() const {
    std::vector<std::string> out;
    for (const auto& r : sim_->requests()) out.push_back(Hex(r.body));
    return out;
  }

  // True when the client left the port closed: it can be opened again.
  bool PortIsFree() const {
    auto [port, err] = vrn::SerialPort::Open(client_.Dev);
    return !err;
  }

  std::string TempPath(const std::string& name) const { return scratch_.Path(name); }

  // A reply frame as the gateway writes it, for kRawReply faults.
  static gatewaysim::Fault RawReply(const std::string& wire) {
    gatewaysim::Fault f;
    f.action = gatewaysim::Fault::kRawReply;
    f.bytes = wire;
    return f;
  }
  static gatewaysim::Fault Make(gatewaysim::Fault::Action action,
                                std::optional<std::int32_t> code = std::nullopt) {
    gatewaysim::Fault f;
    f.action = action;
    f.code = code;
    return f;
  }

  std::unique_ptr<gatewaysim::Simulator> sim_;
  Client client_;
};

}  // namespace vrnusb::testing
