// The fixture of the end-to-end tests: a gateway simulator on a pseudo-
// terminal, a scratch directory, and the environment a user would set.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "testsupport/case_table.h"
#include "testsupport/files.h"
#include "testsupport/program_run.h"
#include "testsupport/temp_dir_test.h"
#include "tools/gateway-sim/gateway_sim.h"
#include "vrncli/e2e_platform.h"
#include "vrnconfig/vrnusb/cert_key.h"
#include "vrnpb/json_write.h"

namespace vrncli::e2e {

using testsupport::Case;
using testsupport::Joined;
using testsupport::Ran;
using testsupport::ReadFile;
using testsupport::Stdout;
using testsupport::WriteFile;

// The certificate key of the program under test (VRNCLI_BIN).
inline constexpr std::uint32_t kBuildKey = vrnusb::ParseCertKey(VRNCLI_E2E_CERT_MAGIC).value();

inline std::string JSON(const vrnpb::CONFIG& config) {
  vrn::StringWriter out;
  (void)vrnpb::writeJSON(config, out);
  return out.text();
}

// The tools that ran, by the log of the fake ones: "pkcs15-tool " and so on.
inline std::string ToolsRun(const std::string& log_path) {
  std::string tools;
  std::istringstream log(ReadFile(log_path));
  for (std::string line; std::getline(log, line);) {
    if (line.starts_with("run ")) tools += line.substr(4) + " ";
  }
  return tools;
}

// SIGQUIT's default action dumps core: none from the runs of a test that
// sends it.
inline void NoCoreDumps() {
  rlimit no_core{0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
}

class GatewayE2ETest : public testsupport::TempDirTest {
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
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    dir_ = scratch_.path();
    StartSim(SimOptions());
  }

  // Replaces the simulator by a new one with opts.
  void StartSim(const gatewaysim::Options& opts) {
    sim_.reset();
    auto [sim, err] = gatewaysim::Simulator::Start(opts);
    ASSERT_FALSE(err) << err.text();
    sim_ = std::move(sim);
    env_ = {std::string("PATH=") + FAKE_OPENSC_DIR + ":/usr/bin:/bin", "VRNCLI_PIN=1234"};
    for (std::string& entry : platform_.PortEnv(sim_->slave_path())) env_.push_back(entry);
  }

  Ran Run(const std::vector<std::string>& args, Stdout kind = Stdout::kCaptured) {
    return testsupport::Run(program_, args, {env_, dir_, kind, ""});
  }

  // Runs each case in the scratch directory and checks its streams and status.
  void Check(const std::vector<Case>& cases) {
    testsupport::Check(cases, [this](const std::vector<std::string>& args) { return Run(args); });
  }

  std::string Path(const std::string& name) const { return scratch_.Path(name); }
  std::size_t Requests() const { return sim_->requests().size(); }

  const Platform& platform_ = ThisPlatform();
  const testsupport::Program program_ = testsupport::ProgramUnderTest(VRNCLI_BIN);
  // The same program built the other way as to the certificate key.
  const testsupport::Program program_without_key_ =
      testsupport::ProgramUnderTest(VRNCLI_BIN_WITHOUT_KEY, "VRN_TEST_PROGRAM_WITHOUT_KEY");
  std::string dir_;
  std::unique_ptr<gatewaysim::Simulator> sim_;
  std::vector<std::string> env_;
};

}  // namespace vrncli::e2e
