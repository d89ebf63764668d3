// Port discovery through the system's own reg.exe, against the registry that
// tools/wine-tests lays out: under the gateway's instance key, in the order
// the registry lists them,
//   5&1&0&2  PortName COM9, a port the serial device map does not list
//   5&2&0&2  no Device Parameters key
//   6&1&0&2  PortName VRNTEST_GATEWAY_PORT, which the map lists
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"
#include "vrncli/discover_serial_windows.h"
#include "vrncli/discovery.h"

namespace vrncli {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

TEST(DiscoveryWin32Test, FindsTheListedPortOfTheGateway) {
  const std::string port = Env("VRNTEST_GATEWAY_PORT");
  ASSERT_NE(port, "") << "VRNTEST_GATEWAY_PORT is set by tools/wine-tests";
  vrn::StringWriter diagnostics;

  // The port setting of other systems has no say here.
  auto [found, err] = DiscoverPort("COM1", diagnostics);

  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(found, port);
  // The unlisted instance is passed over without a line; the one without
  // its Device Parameters key is reported with reg.exe's exit status.
  EXPECT_EQ(diagnostics.text(), "Error Fetching COM Port for " + InstanceKey(GatewayVendorId()) +
                                    "\\5&2&0&2\\Device Parameters: exit status 1\n");
}

TEST(DiscoveryWin32Test, MissingInstanceKeyEndsTheSearch) {
  const std::string reg = vrn::SystemProgramPath("reg.exe");
  int runs = 0;
  RegistryQuery query = [&](const std::vector<std::string>& args) {
    ++runs;
    return vrn::RunProgram(reg, args, "");
  };
  vrn::StringWriter diagnostics;

  // No gateway of vendor 0000 was ever attached: its key does not exist.
  auto [found, err] = discoverUSBModem(query, "0000", diagnostics);

  EXPECT_EQ(err.text(), "Error Fetching Varnel USB list: exit status 1");
  EXPECT_EQ(found, "");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(diagnostics.text(), "");
}

}  // namespace
}  // namespace vrncli
