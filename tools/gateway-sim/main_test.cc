// The gateway-sim program as scripts use it: path on the first line, serves
// until standard input ends.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testsupport/files.h"
#include "testsupport/sim_process.h"
#include "testsupport/temp_dir.h"
#include "tools/gateway-sim/sim_flags.h"
#include "tools/gateway-sim/test_port.h"
#include "tools/gateway-sim/timing_log.h"

namespace gatewaysim {
namespace {

using testsupport::ExitStatus;
using testsupport::SimProcess;
using vrnpb::USBFRAME;

// Bounds how long each test waits for the program to exit after stopping or signalling it.
constexpr std::chrono::seconds kExitWait(5);

// Standard error is captured so that RejectsBadFlags can read it back. A start failure is only a
// nonfatal expectation here, so each caller checks the pointer with ASSERT_TRUE.
std::unique_ptr<SimProcess> StartProgram(const std::vector<std::string>& args) {
  auto [sim, err] = SimProcess::Start(VRN_GATEWAY_SIM_BIN, args, SimProcess::Errors::kCaptured);
  EXPECT_FALSE(err) << err.text();
  return std::move(sim);
}

// Flags given both as a separate argument and with '=' reach the simulator. The status reply
// carries the serial and link code, and a --fail with no count answers every GETCERT with 9, so
// both requests get 9. The inner block closes the terminal before Stop, which must end with exit
// status 0.
TEST(GatewaySimProgramTest, ServesUntilStandardInputEnds) {
  auto sim = StartProgram({"--status-serial", "SN9", "--link-code=ABC", "--fail", "GETCERT=9"});
  ASSERT_TRUE(sim);
  ASSERT_FALSE(sim->port_path().empty()) << sim->first_line();
  {
    TestPort port(sim->port_path());
    USBFRAME status_get, get_cert;
    status_get.set_requestmethod(USBFRAME::STATUS_GET);
    get_cert.set_requestmethod(USBFRAME::GETCERT);

    USBFRAME status = port.Exchange(status_get);
    EXPECT_EQ(status.status().serialnumber(), "SN9");
    EXPECT_EQ(status.status().linkcode(), "ABC");
    EXPECT_EQ(port.Exchange(get_cert).responsecode(), 9);
    EXPECT_EQ(port.Exchange(get_cert).responsecode(), 9);
  }
  EXPECT_EQ(ExitStatus(sim->Stop(kExitWait)), 0);
}

// The log is read only after the program has exited, because TimingLog buffers its lines until
// Close. One exchange must give exactly one line, and substr drops its '\n' because
// ParseTimingLine refuses any text after the fourth field.
TEST(GatewaySimProgramTest, WritesTheTimingLogByTheEnd) {
  auto [dir, err] = testsupport::TempDir::Create("gateway-sim-main-test");
  ASSERT_FALSE(err) << err.text();
  const std::string log = dir.Path("timing.log");
  auto sim = StartProgram({"--timing-log", log});
  ASSERT_TRUE(sim);
  ASSERT_FALSE(sim->port_path().empty()) << sim->first_line();
  {
    TestPort port(sim->port_path());
    USBFRAME status_get;
    status_get.set_requestmethod(USBFRAME::STATUS_GET);
    EXPECT_EQ(port.Exchange(status_get).responsecode(), USBFRAME::OK);
  }
  EXPECT_EQ(ExitStatus(sim->Stop(kExitWait)), 0);

  std::string lines = testsupport::ReadFile(log);
  ASSERT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
  std::optional<ExchangeTiming> timing = ParseTimingLine(lines.substr(0, lines.size() - 1));
  ASSERT_TRUE(timing.has_value()) << lines;
  EXPECT_EQ(timing->method, USBFRAME::STATUS_GET);
  EXPECT_LE(timing->received, timing->replied);
}

// Each signal gets a fresh program, which must exit 0 through OnSignal's pipe. The path check only
// wants a /dev/ prefix.
TEST(GatewaySimProgramTest, StopsOnSignals) {
  for (int sig : {SIGTERM, SIGINT}) {
    auto sim = StartProgram({});
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->port_path().rfind("/dev/", 0), 0u);
    sim->Signal(sig);
    EXPECT_EQ(ExitStatus(sim->Wait(kExitWait)), 0);
  }
}

// A --fail value without '=' fails parsing. Nothing reaches standard output, standard error holds
// the error text followed by the usage text, and the exit status is 2.
TEST(GatewaySimProgramTest, RejectsBadFlags) {
  auto sim = StartProgram({"--fail", "STATUS_GET"});
  ASSERT_TRUE(sim);
  EXPECT_EQ(sim->first_line(), "");
  EXPECT_EQ(sim->ReadErrors(),
            std::string("gateway-sim: --fail wants KIND=CODE: STATUS_GET\n") + kUsage);
  EXPECT_EQ(ExitStatus(sim->Stop(kExitWait)), 2);
}

// "0x10" reads as 16. ANY=NONE leaves both the method and the code unset, while named kinds and
// codes parse by name. Faults from --fail default to kEvery, and --expired sets a not_after
// already in the past.
TEST(SimFlagsTest, ParsesMagicFailuresAndExpiry) {
  const char* args[] = {"gateway-sim",     "--magic", "0x10",
                        "--fail=ANY=NONE", "--fail",  "FTP_GET=ERROR_FILE_NOT_FOUND",
                        "--expired"};
  auto [flags, err] = ParseFlags(7, const_cast<char**>(args));
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(flags.sim.magic, 16u);
  ASSERT_EQ(flags.faults.size(), 2u);
  EXPECT_FALSE(flags.faults[0].method.has_value());
  EXPECT_FALSE(flags.faults[0].code.has_value());
  EXPECT_EQ(flags.faults[1].method, USBFRAME::FTP_GET);
  EXPECT_EQ(flags.faults[1].code, USBFRAME::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(flags.faults[1].times, Fault::kEvery);
  ASSERT_TRUE(flags.sim.validity.has_value());
  EXPECT_LT(flags.sim.validity->not_after, std::time(nullptr));

  // The program's own key parser, also for the refusals; no default from
  // the environment.
  setenv("VRNCLI_CERT_MAGIC", "0x2A", 1);
  const char* none[] = {"gateway-sim"};
  EXPECT_EQ(ParseFlags(1, const_cast<char**>(none)).value.sim.magic, 0u);
  unsetenv("VRNCLI_CERT_MAGIC");
  // The refused keys are one past the 32-bit maximum, a bare 0x, a negative, trailing letters and
  // empty text; each error ends with the input unchanged.
  for (const char* bad : {"4294967296", "0x", "-1", "12a", ""}) {
    const char* with_bad[] = {"gateway-sim", "--magic", bad};
    EXPECT_EQ(ParseFlags(3, const_cast<char**>(with_bad)).err.text(),
              std::string("gateway-sim: bad magic: ") + bad);
  }
}

}  // namespace
}  // namespace gatewaysim
