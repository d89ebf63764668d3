/*
 * Tests the request each Client operation sends and how each turns gateway replies, refusals,
 * silence and port errors into a result, using the simulator from SimTest. Cases compare recorded
 * request bodies with expected bytes, or error texts with expected strings, and check that the
 * port is free afterwards.
 */
#include "vrnconfig/vrnusb/vrnusbclient.h"

#include <gtest/gtest.h>

#include <functional>

#include "vrnconfig/vrnusb/client_test_sim.h"
#include "vrnconfig/vrnusb/frame.h"
#include "vrnpb/codec.h"

namespace vrnusb {
namespace {

using gatewaysim::Fault;
using testing::Bytes;
using testing::Hex;

class ClientTest : public testing::SimTest {};

// Each operation sends one request with exactly this body and succeeds against the simulator with
// no faults.
TEST_F(ClientTest, SendsExactlyTheRequestOfEachOperation) {
  struct Case {
    const char* name;
    std::function<vrn::Error(const Client&)> op;
    std::string body;
  } cases[] = {
      {"GetStatus", [](const Client& c) { return c.GetStatus().err; }, "08 01"},
      {"GetConfig", [](const Client& c) { return c.GetConfig().err; }, "08 02"},
      {"SetConfig empty", [](const Client& c) { return c.SetConfig(vrnpb::CONFIG()); },
       "08 03 22 00"},
      {"RebootCommand", [](const Client& c) { return c.RebootCommand(); }, "08 08 32 02 08 01"},
      {"RestartAppCommand", [](const Client& c) { return c.RestartAppCommand(); },
       "08 08 32 02 08 02"},
      {"ExecuteCommand", [](const Client& c) { return c.ExecuteCommand("ls ~").err; },
       "08 08 32 06 12 04 6C 73 20 7E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t before = sim_->requests().size();
    ASSERT_FALSE(c.op(client_));
    auto bodies = Bodies();
    ASSERT_EQ(bodies.size(), before + 1);
    EXPECT_EQ(bodies.back(), c.body);
    EXPECT_TRUE(PortIsFree());
  }
  // Each command ran once on the simulator, which counts reboots and restarts separately.
  EXPECT_EQ(sim_->reboots(), 1);
  EXPECT_EQ(sim_->restarts(), 1);
}

TEST_F(ClientTest, ReplyErrorsCarryTheirTexts) {
  using Op = std::function<vrn::Error(const Client&)>;
  Op status = [](const Client& c) { return c.GetStatus().err; };
  Op config = [](const Client& c) { return c.GetConfig().err; };
  Op set = [](const Client& c) { return c.SetConfig(vrnpb::CONFIG()); };
  Op reboot = [](const Client& c) { return c.RebootCommand(); };
  Op restart = [](const Client& c) { return c.RestartAppCommand(); };
  Op shell = [](const Client& c) { return c.ExecuteCommand("uptime").err; };
  // Status and config errors carry the prefix "server says: " while the others give bare text.
  // Named codes print their names and other codes their number, -1 included. A reply of another
  // kind, such as config for a status request, counts as no information.
  struct Case {
    const char* name;
    Op op;
    Fault fault;
    std::string text;
  } cases[] = {
      {"status refused", status, Make(Fault::kResponseCode, 2), "server says: ERROR_BAD_REQUEST"},
      {"status no code", status, Make(Fault::kNoResponseCode), "server says: UNKNOWN_STATUS"},
      {"status no payload", status, Make(Fault::kNoPayload),
       "server response did not contain any information"},
      {"status answered with config", status, RawReply(Bytes("08 01 10 01 22 00 7E")),
       "server response did not contain any information"},
      {"config code 7", config, Make(Fault::kResponseCode, 7), "server says: 7"},
      {"config no payload", config, Make(Fault::kNoPayload),
       "server response did not contain any information"},
      {"set no code", set, Make(Fault::kNoResponseCode), "UNKNOWN_STATUS"},
      {"set refused", set, Make(Fault::kResponseCode, 2), "ERROR_BAD_REQUEST"},
      {"reboot code 7", reboot, Make(Fault::kResponseCode, 7), "7"},
      {"restart code -1", restart, Make(Fault::kResponseCode, -1), "-1"},
      {"shell bad signature", shell, Make(Fault::kResponseCode, 4), "ERROR_BAD_SIGNATURE"},
      {"reply without requestMethod", status, RawReply(Bytes("10 01 1A 00 7E")),
       "proto: required field \"{Unknown}\" not set"},
  };
  // Each case adds its fault just before the call it is meant to shape.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim_->AddFault(c.fault);
    EXPECT_EQ(c.op(client_).text(), c.text);
    EXPECT_TRUE(PortIsFree());
  }
}

TEST_F(ClientTest, SilentGatewayTimesOut) {
  // Shortened from the default so the test waits only 100 ms; the error text states that wait.
  client_.reply_timeout = std::chrono::milliseconds(100);
  sim_->AddFault(Make(Fault::kSilence));
  auto [status, err] = client_.GetStatus();
  EXPECT_EQ(err.text(), "no reply from the gateway within 100 ms");
  // A timed-out call returns an empty status.
  EXPECT_EQ(status.ByteSizeLong(), 0u);
  EXPECT_TRUE(PortIsFree());
}

TEST_F(ClientTest, StatusIsAnIndependentCopyWithUnknownFields) {
  // status holds field 31 (unknown to the schema) and linkCodeExpiration 5;
  // the reply's requestMethod differs from the request's and is accepted.
  sim_->AddFault(RawReply(Bytes("08 09 10 01 1A 05 70 05 F8 01 05 7E")));
  auto [status, err] = client_.GetStatus();
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(status.linkcodeexpiration(), 5u);
  // Re-encoding the status gives back both fields, the unknown one included, so the result keeps
  // fields the schema lacks.
  EXPECT_EQ(Hex(vrnpb::Marshal(status).value), "70 05 F8 01 05");

  // A present, empty status is information enough.
  sim_->AddFault(RawReply(Bytes("08 01 10 01 1A 00 7E")));
  auto [empty, err2] = client_.GetStatus();
  EXPECT_FALSE(err2) << err2.text();
  EXPECT_EQ(empty.ByteSizeLong(), 0u);
}

TEST_F(ClientTest, ConfigRoundTripsThroughTheGateway) {
  vrnpb::CONFIG config;
  config.mutable_factory()->set_magickey(77);
  config.mutable_wifi()->add_nameservers("1.1.1.1");
  config.mutable_wifi()->add_nameservers("9.9.9.9");
  config.mutable_wifi()->set_strength(0);
  // Comparing serialized bytes shows any field lost, reordered or changed on the way.
  ASSERT_FALSE(client_.SetConfig(config));
  auto [back, err] = client_.GetConfig();
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(Hex(back.SerializeAsString()), Hex(config.SerializeAsString()));
}

TEST_F(ClientTest, ConfigThatCannotBeEncodedSendsNothing) {
  vrnpb::CONFIG config;
  config.mutable_factory()->set_serialnumber("SN1");
  // MagicKey is required, so encoding fails and the error is returned before the port opens.
  EXPECT_EQ(client_.SetConfig(config).text(),
            "proto: required field \"Config.Factory.MagicKey\" not set");
  EXPECT_TRUE(PortIsFree());
  ASSERT_FALSE(client_.GetStatus().err);
  // Only the GetStatus body was recorded, so the failed SetConfig sent nothing.
  EXPECT_EQ(Bodies(), std::vector<std::string>{"08 01"});
}

TEST_F(ClientTest, ExecuteCommandReturnsTheShellOutput) {
  // The output holds a '~', so this reply goes through StuffFrame instead of being written raw.
  sim_->AddFault(RawReply(StuffFrame(Bytes("08 08 10 01 32 05 1A 03 61 7E 62"))));
  auto [out, err] = client_.ExecuteCommand("x");
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(out, "a~b");

  // A reply without payload is success with empty output.
  sim_->AddFault(Make(Fault::kNoPayload));
  auto [none, err2] = client_.ExecuteCommand("x");
  EXPECT_FALSE(err2) << err2.text();
  EXPECT_EQ(none, "");

  sim_->AddFault(Make(Fault::kResponseCode, 2));
  auto [failed, err3] = client_.ExecuteCommand("x");
  // A refusal gives bare text and empty output.
  EXPECT_EQ(err3.text(), "ERROR_BAD_REQUEST");
  EXPECT_EQ(failed, "");
}

TEST(ClientOpenTest, PortErrorPassesUnchangedAndNothingIsKept) {
  // The port cannot open, and each operation returns the open error text unchanged.
  Client client{"/nonexistent/ttyACM0"};
  std::string text = "open /nonexistent/ttyACM0: No such file or directory";
  EXPECT_EQ(client.GetStatus().err.text(), text);
  EXPECT_EQ(client.RebootCommand().text(), text);
  EXPECT_EQ(client.UpdateAppFile("app.bin").text(), text);
  EXPECT_EQ(client.GetCertificate().err.text(), text);
}

}  // namespace
}  // namespace vrnusb
