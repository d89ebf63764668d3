/*
 * Tests SerialPort on POSIX against a pseudo-terminal pair: the fixture opens the pair, then the
 * port on its slave path, and each test plays the far end through the master, sending bytes in and
 * checking what the port wrote out. The tests cover the raw 115200, eight-bit settings, byte
 * transparency, read timing and partial reads, hang-up, flush, exclusive open, restored terminal
 * settings, and the error texts for bad paths.
 */
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>

#include "platform/serial.h"
#include "testsupport/pty_pair.h"

namespace vrn {
namespace {

using std::chrono::milliseconds;

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pair must exist first, because the port is opened on its slave path; a failed ASSERT
    // here ends the test before its body runs.
    auto [pty, pty_err] = testsupport::PtyPair::Open();
    ASSERT_FALSE(pty_err) << pty_err.text();
    pty_ = std::move(pty);
    auto [port, err] = SerialPort::Open(pty_.slave_path());
    ASSERT_FALSE(err) << err.text();
    port_ = std::move(port);
  }

  // Reads up to len bytes within wait and trims the buffer to the count returned, so a wait that
  // runs out gives an empty string. An error fails the test but still returns the trimmed buffer.
  std::string ReadSome(std::size_t len, milliseconds wait) {
    std::string buf(len, '\0');
    auto [n, err] = port_->Read(buf.data(), len, wait);
    EXPECT_FALSE(err) << err.text();
    buf.resize(n);
    return buf;
  }

  testsupport::PtyPair pty_;
  std::unique_ptr<SerialPort> port_;
};

TEST_F(SerialPortTest, ConfiguresRaw115200EightNoFlowControl) {
  termios tio{};
  // On a pseudo-terminal the master reports the slave's settings.
  ASSERT_EQ(tcgetattr(pty_.master(), &tio), 0);
  EXPECT_EQ(cfgetispeed(&tio), B115200);
  EXPECT_EQ(cfgetospeed(&tio), B115200);
  // Masking keeps only the bits under test: CS8, CLOCAL and CREAD must be set, and parity, two
  // stop bits and RTS/CTS must be clear.
  EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS | CLOCAL | CREAD),
            tcflag_t{CS8 | CLOCAL | CREAD});
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | IGNBRK | BRKINT |
                           PARMRK | INPCK),
            tcflag_t{0});
  EXPECT_EQ(tio.c_oflag & OPOST, tcflag_t{0});
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t{0});
  // VMIN 1 with VTIME 0 means a read returns as soon as one byte is there, with no timer between
  // bytes.
  EXPECT_EQ(tio.c_cc[VMIN], 1);
  EXPECT_EQ(tio.c_cc[VTIME], 0);
}

TEST_F(SerialPortTest, BytesPassUnchangedBothWays) {
  std::string every;
  // All 256 values, including CR, LF and the XON/XOFF codes that a non-raw terminal would alter or
  // swallow.
  for (int i = 0; i < 256; ++i) every.push_back(static_cast<char>(i));
  ASSERT_FALSE(port_->Write(every));
  EXPECT_EQ(pty_.Receive(every.size()), every);

  ASSERT_TRUE(pty_.Send(every));
  std::string got;
  // One Read may return only part of what was sent, so reads are gathered. An empty part means the
  // wait ran out, and it ends the loop so a loss shows as a mismatch rather than a hang.
  while (got.size() < every.size()) {
    std::string part = ReadSome(4096, milliseconds(2000));
    if (part.empty()) break;
    got += part;
  }
  EXPECT_EQ(got, every);
}

TEST_F(SerialPortTest, ReadReturnsTheFirstBytesAvailable) {
  ASSERT_TRUE(pty_.Send("abc"));
  EXPECT_EQ(ReadSome(2048, milliseconds(2000)), "abc");
  ASSERT_TRUE(pty_.Send("defgh"));
  // A len of 2 caps the read: "de" is taken and "fgh" stays queued for the next read.
  EXPECT_EQ(ReadSome(2, milliseconds(2000)), "de");
  EXPECT_EQ(ReadSome(2048, milliseconds(2000)), "fgh");
}

TEST_F(SerialPortTest, ReadGivesNothingWhenTheWaitRunsOut) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadSome(16, milliseconds(100)), "");
  // The wait must be honoured in full, not cut short.
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(100));
}

TEST_F(SerialPortTest, ReadFailsOnHangUp) {
  pty_.HangUp();
  char buf[16];
  auto [n, err] = port_->Read(buf, sizeof(buf), milliseconds(2000));
  EXPECT_EQ(n, 0u);
  // After the hang-up, the read reports EIO with the "read <path>: " prefix.
  EXPECT_EQ(err.text(), "read " + pty_.slave_path() + ": Input/output error");
}

TEST_F(SerialPortTest, FlushDiscardsWaitingInput) {
  ASSERT_TRUE(pty_.Send("abcdef"));
  // Once the first byte is here, the rest of the same write is queued too.
  EXPECT_EQ(ReadSome(1, milliseconds(2000)), "a");
  EXPECT_FALSE(port_->Flush());
  // A short wait suffices, since any unflushed bytes would already be queued.
  EXPECT_EQ(ReadSome(16, milliseconds(50)), "");
}

TEST_F(SerialPortTest, IsExclusiveWhileOpen) {
  // A second open of the same slave fails with EBUSY while the first is open.
  auto [second, err] = SerialPort::Open(pty_.slave_path());
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(err.text(), "open " + pty_.slave_path() + ": Device or resource busy");

  EXPECT_FALSE(port_->Close());
  EXPECT_FALSE(port_->Close());  // a second Close does nothing
  // Once the port is closed, the device can be opened again.
  auto [again, err2] = SerialPort::Open(pty_.slave_path());
  EXPECT_FALSE(err2) << err2.text();
  EXPECT_NE(again, nullptr);
}

// The port leaves the terminal as it found it, whether closed or dropped.
TEST(SerialPortSettingsTest, TerminalSettingsAreRestored) {
  // Runs once with Close before the drop and once with the drop alone.
  for (bool close : {true, false}) {
    SCOPED_TRACE(close ? "closed" : "dropped");
    auto [pty, pty_err] = testsupport::PtyPair::Open();
    ASSERT_FALSE(pty_err) << pty_err.text();
    const std::string before = testsupport::TerminalSettings(pty.master());
    // Checks that the settings text was really read, so the comparisons below mean something.
    ASSERT_NE(before.find("lflag"), std::string::npos);
    auto [port, err] = SerialPort::Open(pty.slave_path());
    ASSERT_FALSE(err) << err.text();
    // Opening must change the settings, or the restore check would prove nothing.
    ASSERT_NE(testsupport::TerminalSettings(pty.master()), before);
    if (close) {
      EXPECT_FALSE(port->Close());
    }
    port.reset();
    EXPECT_EQ(testsupport::TerminalSettings(pty.master()), before);
  }
}

TEST(SerialPortOpenTest, MissingPortGivesTheSystemMessage) {
  auto [port, err] = SerialPort::Open("/nonexistent/ttyACM9");
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(err.text(), "open /nonexistent/ttyACM9: No such file or directory");
}

TEST(SerialPortOpenTest, NonTerminalIsRefused) {
  auto [port, err] = SerialPort::Open("/dev/null");
  EXPECT_EQ(port, nullptr);
  // /dev/null opens but is not a terminal, so the terminal check fails with ENOTTY.
  EXPECT_EQ(err.text(), "open /dev/null: Inappropriate ioctl for device");
}

}  // namespace
}  // namespace vrn
