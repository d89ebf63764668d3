/*
 * Moves USBFRAME messages over the serial port. WriteFrame marshals a frame and stuffs it into one
 * port write. ReadFrame wraps the port in a ByteSource and hands it to ReadFrameFrom, which
 * unstuffs reads until the end flag and then unmarshals the body. WriteFrame, ReadFrame and Flush
 * fail with NotOpen until Open succeeds; Close and the destructor release the port.
 */
#include "vrnconfig/vrnusb/vrnusb.h"

#include "vrnconfig/vrnusb/frame.h"
#include "vrnpb/codec.h"

namespace vrnusb {
namespace {

vrn::Error NotOpen() { return vrn::Error::New("the gateway's port is not open"); }

// "10 s" for whole seconds, else "250 ms".
std::string DurationText(std::chrono::milliseconds d) {
  // For example, 10000 gives "10 s", 100 gives "100 ms" and 2500 gives "2500 ms".
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
  return std::to_string(d.count()) + " ms";
}

vrn::Error NoByteError(std::chrono::milliseconds reply_timeout, bool reply_started) {
  std::string wait = DurationText(reply_timeout);
  // The caller passes taken > 0, which separates total silence from a reply that began and then
  // stalled.
  if (!reply_started) return vrn::Error::New("no reply from the gateway within " + wait);
  return vrn::Error::New("the gateway's reply stopped: no byte for " + wait);
}

vrn::Error TooLarge(std::size_t max_body) {
  return vrn::Error::New("reply frame larger than " + std::to_string(max_body) + " bytes");
}

class PortSource : public ByteSource {
 public:
  explicit PortSource(vrn::SerialPort& port) : port_(port) {}
  vrn::Result<std::size_t> Read(char* buf, std::size_t len,
                                std::chrono::milliseconds wait) override {
    return port_.Read(buf, len, wait);
  }

 private:
  vrn::SerialPort& port_;
};

}  // namespace

vrn::Result<vrnpb::USBFRAME> ReadFrameFrom(ByteSource& in, std::chrono::milliseconds reply_timeout,
                                           std::size_t max_body) {
  FrameUnstuffer unstuffer;
  char block[kReadBlock];
  std::size_t taken = 0;  // bytes before the end flag
  auto deadline = in.Now() + reply_timeout;
  for (;;) {
    // Rounding up keeps a remainder below one millisecond, such as 0.4 ms, as a 1 ms wait rather
    // than a 0 that would end the read early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - in.Now());
    if (left.count() <= 0) return {{}, NoByteError(reply_timeout, taken > 0)};
    auto [n, err] = in.Read(block, sizeof(block), left);
    // A failed read drops the body collected so far.
    if (err) return {{}, err};
    if (n == 0) continue;  // an empty read is repeated until the deadline
    // Each nonempty read restarts the wait, so reply_timeout bounds the gap between bytes, not the
    // whole reply.
    deadline = in.Now() + reply_timeout;
    for (std::size_t i = 0; i < n; ++i) {
      if (unstuffer.Push(static_cast<unsigned char>(block[i]))) {
        // The rest of this read belongs to no frame and is dropped.
        vrnpb::USBFRAME frame;
        if (auto derr = vrnpb::Unmarshal(unstuffer.body(), &frame)) return {{}, derr};
        return {std::move(frame), {}};
      }
      // taken also counts escape bytes, which add nothing to the body. With the default bound, a
      // run of escapes fails at raw byte 33554433, and plain bytes fail at body byte 16777217.
      if (++taken > MaxFrameRaw(max_body) || unstuffer.body().size() > max_body) {
        return {{}, TooLarge(max_body)};
      }
    }
  }
}

// Any error from closing is dropped, since a destructor cannot report it.
Iface::~Iface() { (void)Close(); }

vrn::Error Iface::Open(const std::string& name) {
  auto [port, err] = vrn::SerialPort::Open(name);
  if (err) return err;
  port_ = std::move(port);
  return {};
}

vrn::Error Iface::WriteFrame(const vrnpb::USBFRAME& frame) {
  if (!port_) return NotOpen();
  auto [body, err] = vrnpb::Marshal(frame);
  if (err) return err;
  return port_->Write(StuffFrame(body));
}

vrn::Result<vrnpb::USBFRAME> Iface::ReadFrame() {
  if (!port_) return {{}, NotOpen()};
  PortSource source(*port_);
  // ReadFrame uses the default body bound, kMaxFrameBody.
  return ReadFrameFrom(source, reply_timeout_);
}

vrn::Error Iface::Flush() {
  if (!port_) return NotOpen();
  return port_->Flush();
}

vrn::Error Iface::Close() {
  if (!port_) return {};
  vrn::Error err = port_->Close();
  // The port is released even when closing it failed, so a second Close or the destructor finds
  // nothing to close.
  port_.reset();
  return err;
}

}  // namespace vrnusb
