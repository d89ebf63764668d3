// The frame transport: one opening of the gateway's serial port, over which
// USBFRAME messages travel as byte-stuffed frames ended by 0x7E.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/serial.h"
#include "vrnpb/vrnpb.pb.h"

namespace vrnusb {

// How long ReadFrame waits for the next byte of a reply.
inline constexpr std::chrono::milliseconds kReplyTimeout{10000};
// The largest reply body ReadFrame collects, so garbage cannot exhaust memory.
inline constexpr std::size_t kMaxFrameBody = 16 * 1024 * 1024;
// The most bytes ReadFrame takes in before the end flag for a body bound of
// max_body: that body with every byte stuffed. Escapes alone store nothing,
// so the bound on the body cannot end a stream of them.
constexpr std::size_t MaxFrameRaw(std::size_t max_body) { return 2 * max_body; }
// Each read from the port asks for up to this many bytes.
inline constexpr std::size_t kReadBlock = 2048;

// What a frame is read from: the open port, or bytes held in memory; and
// the clock by which its waits are measured.
class ByteSource {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~ByteSource() = default;
  // Waits up to wait for the first byte, then gives the bytes that have
  // arrived (at most len). 0 bytes without an error: nothing arrived.
  virtual vrn::Result<std::size_t> Read(char* buf, std::size_t len,
                                        std::chrono::milliseconds wait) = 0;
  virtual Clock::time_point Now() const { return Clock::now(); }
};

// The reading of Iface::ReadFrame over any source: fails when no byte
// arrives for reply_timeout, and with "reply frame larger than <max_body>
// bytes" at the first byte that takes the body past max_body or the bytes
// taken in past MaxFrameRaw(max_body).
vrn::Result<vrnpb::USBFRAME> ReadFrameFrom(ByteSource& in, std::chrono::milliseconds reply_timeout,
                                           std::size_t max_body = kMaxFrameBody);

class Iface {
 public:
  Iface() = default;
  explicit Iface(std::chrono::milliseconds reply_timeout) : reply_timeout_(reply_timeout) {}
  Iface(const Iface&) = delete;
  Iface& operator=(const Iface&) = delete;
  ~Iface();  // closes the port if Close was not called

  // Opens and configures the port; the serial port's error is returned
  // unchanged and the Iface stays closed.
  vrn::Error Open(const std::string& name);

  // Encodes frame and writes it stuffed, in one write. Nothing is written
  // when encoding fails.
  vrn::Error WriteFrame(const vrnpb::USBFRAME& frame);

  // Reads up to the end flag and decodes the body. Bytes after the end flag
  // in the same read are dropped.
  vrn::Result<vrnpb::USBFRAME> ReadFrame();

  // Discards both queues of the port.
  vrn::Error Flush();

  vrn::Error Close();

 private:
  std::chrono::milliseconds reply_timeout_ = kReplyTimeout;
  std::unique_ptr<vrn::SerialPort> port_;
};

}  // namespace vrnusb
