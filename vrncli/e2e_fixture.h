// The fixture of the end-to-end tests: a gateway simulator on a pseudo-
// terminal, a scratch directory, and the environment a user would set.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "tools/gateway-sim/gateway_sim.h"
#include "vrncli/e2e_runner.h"
#include "vrnconfig/vrnusb/cert_key.h"
#include "vrnpb/json_write.h"

namespace vrncli::e2e {

// The certificate key of the program under test (VRNCLI_BIN).
inline constexpr std::uint32_t kBuildKey = vrnusb::ParseCertKey(VRNCLI_E2E_CERT_MAGIC).value();

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string JSON(const vrnpb::CONFIG& config) {
  vrn::StringWriter out;
  (void)vrnpb::writeJSON(config, out);
  return out.text();
}

class GatewayE2ETest : public ::testing::Test {
 protected:
  // The simulator of a gateway whose certificate commands take the build's
  // key and whose signatures are checked against the fake card's certificate.
  static gatewaysim::Options SimOptions() {
    gatewaysim::Options opts;
    opts.magic = kBuildKey;
    opts.card_cert_path = FAKE_OPENSC_CERT;
    return opts;
  }

  void SetUp() override {
    char tmpl[] = "/tmp/vrncli-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    StartSim(SimOptions());
  }

  void TearDown() override {
    sim_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Replaces the simulator by a new one with opts.
  void StartSim(const gatewaysim::Options& opts) {
    sim_.reset();
    auto [sim, err] = gatewaysim::Simulator::Start(opts);
    ASSERT_FALSE(err) << err.text();
    sim_ = std::move(sim);
    env_ = {std::string("PATH=") + FAKE_OPENSC_DIR + ":/usr/bin:/bin",
            "VRNCLI_PORT=" + sim_->slave_path(), "VRNCLI_PIN=1234"};
  }

  Ran Run(const std::vector<std::string>& args, Stdout kind = Stdout::kCaptured) {
    return RunVrncli(args, {env_, dir_, kind, ""});
  }

  // Runs each case in the scratch directory and checks its streams and status.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE("args: " + Joined(c.args));
      Ran ran = Run(c.args);
      EXPECT_EQ(ran.out, c.out);
      EXPECT_EQ(ran.err, c.err);
      EXPECT_EQ(ran.status, c.status);
    }
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::size_t Requests() const { return sim_->requests().size(); }

  std::string dir_;
  std::unique_ptr<gatewaysim::Simulator> sim_;
  std::vector<std::string> env_;
};

}  // namespace vrncli::e2e
