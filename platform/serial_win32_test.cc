// The serial port on Windows, through a COM port whose far end is a peer on a
// pseudo-terminal (tools/wine_com_peer.cc, started by tools/wine-tests). The
// peer sends every frame back in two pieces, reports the port's settings on
// "!settings" and hangs up on "!hangup".
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/serial.h"
#include "vrnconfig/vrnusb/frame.h"

namespace vrn {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::unique_ptr<SerialPort> OpenPort(const std::string& name) {
  auto [port, err] = SerialPort::Open(name);
  EXPECT_FALSE(err) << err.text();
  return std::move(port);
}

// Reads up to and including the end flag, for at most two seconds.
std::string ReadThroughEndFlag(SerialPort& port) {
  std::string got;
  auto deadline = Clock::now() + milliseconds(2000);
  while (got.empty() || got.back() != '\x7E') {
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "no end flag after " << got.size() << " bytes";
      break;
    }
    char buf[2048];
    auto [n, err] = port.Read(buf, sizeof buf, milliseconds(500));
    if (err) {
      ADD_FAILURE() << err.text();
      break;
    }
    got.append(buf, n);
  }
  return got;
}

class SerialWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = Env("VRNTEST_ECHO_PORT");
    ASSERT_NE(name_, "") << "VRNTEST_ECHO_PORT is set by tools/wine-tests";
    port_ = OpenPort(name_);
    ASSERT_NE(port_, nullptr);
  }

  std::string name_;
  std::unique_ptr<SerialPort> port_;
};

TEST_F(SerialWin32Test, OpensWithTheGatewaySettings) {
  ASSERT_FALSE(port_->Write(vrnusb::StuffFrame("!settings")));
  EXPECT_EQ(ReadThroughEndFlag(*port_),
            "speed 115200 bits 8 parity none stop 1 crtscts off ixon off ixoff off"
            " icanon off echo off opost off icrnl off\x7E");
}

TEST_F(SerialWin32Test, FramesPassIntact) {
  std::string every_byte;
  for (int i = 0; i < 256; ++i) every_byte += static_cast<char>(i);
  const std::string bodies[] = {
      std::string("\x08\x01", 2),
      std::string("\x00\x11\x13\x7D\x7E\x0D\x0A\x1A\x03", 9),
      every_byte,
      std::string(1500, '\x7E'),
  };
  for (const std::string& body : bodies) {
    const std::string wire = vrnusb::StuffFrame(body);
    ASSERT_FALSE(port_->Write(wire));
    const std::string back = ReadThroughEndFlag(*port_);
    EXPECT_EQ(back, wire);
    vrnusb::FrameUnstuffer unstuffer;
    for (char c : back) unstuffer.Push(static_cast<unsigned char>(c));
    EXPECT_EQ(unstuffer.body(), body);
  }
}

TEST_F(SerialWin32Test, ReadReturnsWhatHasArrivedWithoutWaitingForMore) {
  const std::string wire = vrnusb::StuffFrame(std::string(200, 'x'));
  ASSERT_FALSE(port_->Write(wire));
  char buf[2048];
  auto started = Clock::now();
  auto [n, err] = port_->Read(buf, sizeof buf, milliseconds(2000));
  auto took = Clock::now() - started;
  ASSERT_FALSE(err) << err.text();
  // The peer sends the first half, waits 50 ms, then the rest.
  EXPECT_EQ(std::string(buf, n), wire.substr(0, wire.size() / 2));
  EXPECT_LT(took, milliseconds(1000));
  EXPECT_EQ(ReadThroughEndFlag(*port_), wire.substr(wire.size() / 2));
}

TEST_F(SerialWin32Test, ReadGivesNothingWhenTheWaitRunsOut) {
  char buf[64];
  auto started = Clock::now();
  auto [n, err] = port_->Read(buf, sizeof buf, milliseconds(300));
  auto took = Clock::now() - started;
  EXPECT_FALSE(err) << err.text();
  EXPECT_EQ(n, 0u);
  EXPECT_GE(took, milliseconds(250));
  EXPECT_LT(took, milliseconds(3000));
  // The port still works after a read that gave up.
  ASSERT_FALSE(port_->Write(vrnusb::StuffFrame("after")));
  EXPECT_EQ(ReadThroughEndFlag(*port_), vrnusb::StuffFrame("after"));
}

TEST_F(SerialWin32Test, FlushDiscardsWhatHasArrived) {
  ASSERT_FALSE(port_->Write(vrnusb::StuffFrame("discarded")));
  Sleep(300);  // the peer's two pieces are 50 ms apart
  ASSERT_FALSE(port_->Flush());
  char buf[64];
  auto [n, err] = port_->Read(buf, sizeof buf, milliseconds(200));
  EXPECT_FALSE(err) << err.text();
  EXPECT_EQ(std::string(buf, n), "");
}

TEST_F(SerialWin32Test, SecondOpenFailsWhileTheFirstIsOpen) {
  if (UnderWine()) GTEST_SKIP() << "Wine does not enforce share mode 0 on serial ports";
  auto [second, err] = SerialPort::Open(name_);
  EXPECT_TRUE(err);
  EXPECT_EQ(second, nullptr);
}

TEST(SerialWin32OpenTest, MissingPortFailsWithTheSystemMessage) {
  auto [port, err] = SerialPort::Open("COM199");
  EXPECT_EQ(port, nullptr);
  wchar_t* text = nullptr;
  DWORD len = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  ASSERT_GT(len, 0u);
  std::string message;
  for (DWORD i = 0; i < len; ++i) message += static_cast<char>(text[i]);  // English: ASCII
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  EXPECT_EQ(err.text(), message);
}

// The peer of this port ends with the hang-up: one run per set-up.
TEST(SerialWin32HangUpTest, FarEndHangingUpFailsTheRead) {
  const std::string name = Env("VRNTEST_HANGUP_PORT");
  ASSERT_NE(name, "") << "VRNTEST_HANGUP_PORT is set by tools/wine-tests";
  auto port = OpenPort(name);
  ASSERT_NE(port, nullptr);
  ASSERT_FALSE(port->Write(vrnusb::StuffFrame("!hangup")));

  char buf[64];
  auto started = Clock::now();
  auto [n, err] = port->Read(buf, sizeof buf, milliseconds(5000));
  EXPECT_TRUE(err);
  EXPECT_EQ(n, 0u);
  EXPECT_LT(Clock::now() - started, milliseconds(2000));
  // The text is the system's message for the driver's code, which differs
  // between drivers (Wine: "read COM8: Broken pipe.").
  EXPECT_NE(err.text(), "");
  EXPECT_TRUE(port->Write("\x08\x01\x7E"));
  EXPECT_FALSE(port->Close());
}

}  // namespace
}  // namespace vrn
