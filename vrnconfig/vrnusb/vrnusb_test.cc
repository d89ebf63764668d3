/*
 * Tests the frame transport at two levels. Iface runs against a pseudo-terminal whose master side
 * the test drives as the gateway. ReadFrameFrom runs against in-memory sources that script empty
 * reads, failures and floods of many megabytes. The pty cases pin exact wire bytes, reads split at
 * any point, dropped trailing bytes, decode failures, timeouts and port-open errors. The in-memory
 * cases pin the body bound and the raw-byte bound to the exact byte.
 */
#include "vrnconfig/vrnusb/vrnusb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "testsupport/bytes.h"
#include "testsupport/pty_pair.h"

namespace vrnusb {
namespace {

using std::chrono::milliseconds;
using testsupport::Bytes;
using testsupport::Hex;

// The test plays the gateway on the master side of a pseudo-terminal.
class IfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto [pty, err] = testsupport::PtyPair::Open();
    ASSERT_FALSE(err) << err.text();
    pty_ = std::move(pty);
    ASSERT_FALSE(iface_.Open(pty_.slave_path()));
  }

  // Reads one frame while the peer hands over pieces, each in its own write
  // a moment after the previous one, so that they arrive in separate reads.
  vrn::Result<vrnpb::USBFRAME> ReadWhileSending(const std::vector<std::string>& pieces) {
    // The read starts first, on its own thread, so it is already waiting when each piece arrives.
    auto reading = std::async(std::launch::async, [this] { return iface_.ReadFrame(); });
    for (const auto& piece : pieces) {
      EXPECT_TRUE(pty_.Send(piece));
      // The pause keeps each piece in a separate read on the Iface side.
      std::this_thread::sleep_for(milliseconds(5));
    }
    return reading.get();
  }

  testsupport::PtyPair pty_;
  // A wait shorter than kReplyTimeout keeps failing reads quick.
  Iface iface_{milliseconds(2000)};
};

vrnpb::USBFRAME Request(vrnpb::USBFRAME_RequestMethod method) {
  vrnpb::USBFRAME frame;
  frame.set_requestmethod(method);
  return frame;
}

TEST_F(IfaceTest, WritesTheWorkedFrames) {
  vrnpb::USBFRAME reboot = Request(vrnpb::USBFRAME_RequestMethod_CMD);
  reboot.mutable_cmd()->set_operation(vrnpb::CMD_Operation_REBOOT);
  vrnpb::USBFRAME shell = Request(vrnpb::USBFRAME_RequestMethod_CMD);
  // "ls ~" ends in 0x7E, which the wire case shows stuffed as 7D 5E inside the six-byte cmd (32
  // 06) and its four-byte string (12 04).
  shell.mutable_cmd()->set_shellcmd("ls ~");
  vrnpb::USBFRAME config = Request(vrnpb::USBFRAME_RequestMethod_CONFIG_SET);
  // 124 x's make the setup 2 + 124 = 126 bytes long and the config 2 + 126 = 128, a length encoded
  // as the varint 80 01.
  config.mutable_config()->mutable_setup()->set_mode(std::string(124, 'x'));
  struct Case {
    vrnpb::USBFRAME frame;
    std::string wire;
  } cases[] = {
      {Request(vrnpb::USBFRAME_RequestMethod_STATUS_GET), Bytes("08 01 7E")},
      {reboot, Bytes("08 08 32 02 08 01 7E")},
      {shell, Bytes("08 08 32 06 12 04 6C 73 20 7D 5E 7E")},
      // The length byte 0x7E of the setup is stuffed like any other.
      {config, Bytes("08 03 22 80 01 12 7D 5E 0A 7C") + std::string(124, 'x') + Bytes("7E")},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(iface_.WriteFrame(c.frame));
    EXPECT_EQ(Hex(pty_.Receive(c.wire.size())), Hex(c.wire));
  }
  // Drain finding nothing shows that no frame was written with extra bytes.
  EXPECT_EQ(pty_.Drain(20), "");
}

TEST_F(IfaceTest, FrameThatCannotBeEncodedWritesNothing) {
  vrnpb::USBFRAME frame = Request(vrnpb::USBFRAME_RequestMethod_CONFIG_SET);
  frame.mutable_config()->mutable_factory()->set_serialnumber("SN1");
  // Marshal rejects the frame for its unset required field, so WriteFrame returns before any
  // write.
  EXPECT_EQ(iface_.WriteFrame(frame).text(),
            "proto: required field \"Config.Factory.MagicKey\" not set");
  EXPECT_EQ(pty_.Drain(50), "");
}

TEST_F(IfaceTest, ReadsFramesInAnyPieces) {
  // 1A 02 opens a two-byte status holding 70 7E, the varint 126. On the wire that 7E is stuffed,
  // so every case must restore it.
  const std::string body = Bytes("08 01 10 01 1A 02 70 7E");  // linkCodeExpiration 126
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
  } cases[] = {
      {"one read", {Bytes("08 01 10 01 1A 02 70 7D 5E 7E")}},
      {"split after the escape", {Bytes("08 01 10 01 1A 02 70 7D"), Bytes("5E 7E")}},
      {"byte by byte",
       {Bytes("08"), Bytes("01"), Bytes("10"), Bytes("01"), Bytes("1A"), Bytes("02"), Bytes("70"),
        Bytes("7D"), Bytes("5E"), Bytes("7E")}},
      // Any escaped byte is restored by adding 0x20: 7D 50 gives 0x70.
      {"unusual escape", {Bytes("08 01 10 01 1A 02 7D 50 7D 5E 7E")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // ReadWhileSending gives each piece its own read, so an escape and the byte it applies to can
    // fall in different reads.
    auto [frame, err] = ReadWhileSending(c.pieces);
    ASSERT_FALSE(err) << err.text();
    EXPECT_EQ(Hex(frame.SerializePartialAsString()), Hex(body));
    EXPECT_EQ(frame.status().linkcodeexpiration(), 126u);
  }
}

TEST(IfaceReadTest, DropsWhatFollowsTheEndFlagInTheSameRead) {
  auto [pty, pty_err] = testsupport::PtyPair::Open();
  ASSERT_FALSE(pty_err) << pty_err.text();
  Iface iface(milliseconds(100));
  ASSERT_FALSE(iface.Open(pty.slave_path()));
  // Both frames go out in one write, so the first ReadFrame takes the second frame along and
  // discards it. The next ReadFrame then sees nothing.
  ASSERT_TRUE(pty.Send(Bytes("08 01 10 01 7E 08 02 7E")));
  auto [frame, err] = iface.ReadFrame();
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(Hex(frame.SerializePartialAsString()), "08 01 10 01");
  EXPECT_EQ(iface.ReadFrame().err.text(), "no reply from the gateway within 100 ms");
}

TEST_F(IfaceTest, EndFlagFirstFailsToDecodeAndLeavesTheRest) {
  // A bare end flag closes an empty body, which fails to unmarshal for a missing required field.
  ASSERT_TRUE(pty_.Send(Bytes("7E")));
  auto [frame, err] = iface_.ReadFrame();
  EXPECT_EQ(err.text(), "proto: required field \"{Unknown}\" not set");

  // The failed read consumed only the flag, so the next frame arrives normally.
  ASSERT_TRUE(pty_.Send(Bytes("08 02 7E")));
  auto [next, err2] = iface_.ReadFrame();
  ASSERT_FALSE(err2) << err2.text();
  EXPECT_EQ(next.requestmethod(), vrnpb::USBFRAME_RequestMethod_CONFIG_GET);
}

TEST_F(IfaceTest, FrameThatDoesNotDecodeFails) {
  ASSERT_TRUE(pty_.Send(Bytes("08 01 2A 02 10 01 7E")));  // an ftp without filename
  EXPECT_EQ(iface_.ReadFrame().err.text(), "proto: required field \"Ftp.{Unknown}\" not set");
}

TEST_F(IfaceTest, RoundTripsEveryByteValue) {
  vrnpb::USBFRAME frame = Request(vrnpb::USBFRAME_RequestMethod_FTP_POST);
  std::string payload;
  for (int i = 0; i < 256; ++i) payload.push_back(static_cast<char>(i));
  // "~}" is 0x7E 0x7D, so both reserved bytes also appear inside the filename.
  frame.mutable_ftp()->set_filename("~}");
  frame.mutable_ftp()->set_payload(payload);
  ASSERT_FALSE(iface_.WriteFrame(frame));
  // The written frame is sent straight back, so stuffing and unstuffing together must reproduce
  // it.
  std::string wire = pty_.Drain(50);
  ASSERT_TRUE(pty_.Send(wire));
  auto [back, err] = iface_.ReadFrame();
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(Hex(back.SerializePartialAsString()), Hex(frame.SerializePartialAsString()));
}

// Hands out scripted reads: bytes, an empty read, or a failure.
class ScriptedSource : public ByteSource {
 public:
  // A step with error set fails that read. Otherwise the step returns its bytes, up to len, and an
  // empty string gives an empty read.
  struct Step {
    std::string bytes;
    const char* error = nullptr;
  };
  explicit ScriptedSource(std::vector<Step> steps) : steps_(std::move(steps)) {}
  vrn::Result<std::size_t> Read(char* buf, std::size_t len, milliseconds) override {
    // Reading past the script fails, so a reader that asks for more reads than the case expects
    // shows up as this error.
    if (next_ == steps_.size()) return {0, vrn::Error::New("script ran out")};
    const Step& step = steps_[next_++];
    if (step.error) return {0, vrn::Error::New(step.error)};
    std::size_t n = std::min(len, step.bytes.size());
    std::copy_n(step.bytes.data(), n, buf);
    return {n, {}};
  }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

TEST(ReadFrameFromTest, EmptyReadsAreRepeatedAndReadErrorsPassUnchanged) {
  // In the first case the escape 7D arrives before two empty reads. F0 then becomes 0xF0 + 0x20 =
  // 0x110, stored as 0x10, which gives 08 01 10 01.
  struct Case {
    const char* name;
    std::vector<ScriptedSource::Step> steps;
    std::string body;  // the frame read, in hex, when there is no error
    std::string error;
  } cases[] = {
      {"empty reads, an escape pending across them",
       {{Bytes("08 01 7D")}, {""}, {""}, {Bytes("F0 01 7E")}},
       "08 01 10 01",
       ""},
      // The body collected so far is dropped with the failed read.
      {"failed read",
       {{Bytes("08 01")}, {"", "read COM5: device gone"}},
       "",
       "read COM5: device gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSource source(c.steps);
    // The scripted sources ignore the wait, so only the sequence of reads decides the result.
    auto [frame, err] = ReadFrameFrom(source, milliseconds(2000));
    EXPECT_EQ(err.text(), c.error);
    EXPECT_EQ(Hex(frame.SerializePartialAsString()), c.body);
  }
}

// Hands out head, then count copies of fill, then tail, in full reads; then
// fails as a port that went away would.
class FloodSource : public ByteSource {
 public:
  // Bytes are produced from the position alone, so the fill is never stored.
  FloodSource(std::string head, char fill, std::size_t count, std::string tail)
      : head_(std::move(head)), fill_(fill), count_(count), tail_(std::move(tail)) {}
  vrn::Result<std::size_t> Read(char* buf, std::size_t len, milliseconds) override {
    std::size_t n = 0;
    while (n < len && pos_ < head_.size() + count_ + tail_.size()) buf[n++] = At(pos_++);
    // Once every byte is handed out, the next read fails, so a reader that never stops on its own
    // ends with this error instead of looping.
    if (n == 0) return {0, vrn::Error::New("the source ran dry")};
    return {n, {}};
  }

 private:
  char At(std::size_t i) const {
    if (i < head_.size()) return head_[i];
    if (i < head_.size() + count_) return fill_;
    return tail_[i - head_.size() - count_];
  }

  std::string head_;
  char fill_;
  std::size_t count_;
  std::string tail_;
  std::size_t pos_ = 0;
};

// The encoding of an FTP_GET reply whose payload is x's, size bytes long.
std::string ReplyOfSize(std::size_t size) {
  vrnpb::USBFRAME frame = Request(vrnpb::USBFRAME_RequestMethod_FTP_GET);
  frame.mutable_ftp()->set_filename("");
  // Starts from size - 16 bytes of payload. Each pass shifts the payload by the gap between size
  // and the encoded size; repeating lets the varint lengths settle if their width changed.
  std::size_t payload = size - 16;
  for (int i = 0; i < 3; ++i) {
    frame.mutable_ftp()->set_payload(std::string(payload, 'x'));
    payload += size - frame.ByteSizeLong();
  }
  std::string body = frame.SerializePartialAsString();
  EXPECT_EQ(body.size(), size);
  return body;
}

TEST(ReadFrameFromTest, ReplyBoundsHoldToTheByte) {
  const std::string body_at_bound = ReplyOfSize(kMaxFrameBody);
  // header is the body without its last byte, which the cases add back as fill.
  const std::string header = body_at_bound.substr(0, body_at_bound.size() - 1);
  const std::string too_large = "reply frame larger than 16777216 bytes";
  const std::string no_method = "proto: required field \"{Unknown}\" not set";
  // With the default bound, one x restores the body at exactly 16777216 bytes, and two make it one
  // byte over. Escapes alone leave the body empty, so 33554432 of them plus the flag reach
  // Unmarshal and fail there, while one more escape trips the raw bound.
  struct Case {
    const char* name;
    std::string head;
    char fill;
    std::size_t count;
    std::string tail;
    std::string error;  // empty: a frame of the whole body
  } cases[] = {
      {"a body at the bound", header, 'x', 1, "\x7E", ""},
      {"a body one byte over", header, 'x', 2, "\x7E", too_large},
      {"escapes only, as many as the bound allows", "", '\x7D', MaxFrameRaw(kMaxFrameBody), "\x7E",
       no_method},
      {"escapes only, one more", "", '\x7D', MaxFrameRaw(kMaxFrameBody) + 1, "\x7E", too_large},
      {"escapes without end", "", '\x7D', 3 * MaxFrameRaw(kMaxFrameBody), "", too_large},
      {"body bytes without end", "", 'x', 3 * kMaxFrameBody, "", too_large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FloodSource source(c.head, c.fill, c.count, c.tail);
    auto [frame, err] = ReadFrameFrom(source, milliseconds(2000));
    EXPECT_EQ(err.text(), c.error);
    if (c.error.empty()) {
      // EXPECT_TRUE on == keeps a failure from printing two 16 MB strings.
      EXPECT_TRUE(frame.SerializePartialAsString() == body_at_bound);
    }
  }
}

TEST(IfaceTimeoutTest, SilenceAndStallsEndWithAClearError) {
  auto [pty, pty_err] = testsupport::PtyPair::Open();
  ASSERT_FALSE(pty_err) << pty_err.text();
  Iface iface(milliseconds(100));
  ASSERT_FALSE(iface.Open(pty.slave_path()));
  auto start = std::chrono::steady_clock::now();
  // Nothing was sent, so taken stays 0 and the error uses the wording for silence.
  EXPECT_EQ(iface.ReadFrame().err.text(), "no reply from the gateway within 100 ms");
  // The error must not come before the full timeout has passed.
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(100));

  ASSERT_TRUE(pty.Send(Bytes("08 01 10")));
  // Three bytes without an end flag start the reply; the wait restarts after them and then runs
  // out.
  EXPECT_EQ(iface.ReadFrame().err.text(), "the gateway's reply stopped: no byte for 100 ms");
}

TEST(IfaceBoundTest, OversizedReplyFails) {
  auto [pty, pty_err] = testsupport::PtyPair::Open();
  ASSERT_FALSE(pty_err) << pty_err.text();
  Iface iface(milliseconds(2000));
  ASSERT_FALSE(iface.Open(pty.slave_path()));
  std::atomic<bool> stop{false};
  std::thread gateway([&] {
    // x's with no flag make the body grow until the body bound fails it at byte 16777217.
    const std::string chunk(64 * 1024, 'x');  // never an end flag
    // The writer stops on its own a little past the bound plus one chunk, or earlier once stop is
    // set or a send fails.
    for (std::size_t sent = 0; sent <= kMaxFrameBody + chunk.size() && !stop; sent += chunk.size())
      if (!pty.Send(chunk)) break;
  });
  EXPECT_EQ(iface.ReadFrame().err.text(), "reply frame larger than 16777216 bytes");
  stop = true;
  // Close releases the port before join waits for the writer.
  EXPECT_FALSE(iface.Close());
  gateway.join();
}

TEST(IfaceOpenTest, PortErrorsPassUnchanged) {
  Iface iface;
  EXPECT_EQ(iface.Open("/nonexistent/ttyACM0").text(),
            "open /nonexistent/ttyACM0: No such file or directory");

  auto [pty, pty_err] = testsupport::PtyPair::Open();
  ASSERT_FALSE(pty_err) << pty_err.text();
  Iface first, second;
  ASSERT_FALSE(first.Open(pty.slave_path()));
  // The first Iface holds the port open, so a second open of the same path fails with the port's
  // own error text.
  EXPECT_EQ(second.Open(pty.slave_path()).text(),
            "open " + pty.slave_path() + ": Device or resource busy");
  EXPECT_FALSE(first.Close());
  // The failed Open left second closed and reusable; once first has closed, second opens.
  EXPECT_FALSE(second.Open(pty.slave_path()));
}

}  // namespace
}  // namespace vrnusb
