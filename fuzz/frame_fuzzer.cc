// Reads a reply frame from outside bytes that arrive in reads cut at
// fuzzer-chosen places, empty reads included. The result must be that of
// unstuffing the bytes up to the first end flag at once and decoding them,
// no read may come after the one that brought the end flag, and a body
// stuffed as a frame must read back as that body.
#include <fuzzer/FuzzedDataProvider.h>
#include <google/protobuf/util/message_differencer.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "fuzz/fuzz_check.h"
#include "vrnconfig/vrnusb/frame.h"
#include "vrnconfig/vrnusb/vrnusb.h"
#include "vrnpb/codec.h"

namespace {

const vrn::Error kEndOfInput = vrn::Error::New("end of input");

// Bytes in memory, handed out in reads of random size; one read in eight
// brings nothing. Fails once the bytes are used up.
class SplitSource : public vrnusb::ByteSource {
 public:
  SplitSource(std::string bytes, std::uint32_t seed) : bytes_(std::move(bytes)), rng_(seed) {}

  vrn::Result<std::size_t> Read(char* buf, std::size_t len, std::chrono::milliseconds) override {
    before_last_read_ = pos_;
    if (pos_ == bytes_.size()) return {0, kEndOfInput};
    if (rng_() % 8 == 0) return {0, {}};
    std::size_t want = 1 + rng_() % (rng_() % 2 ? 4 : 600);
    std::size_t n = bytes_.copy(buf, std::min(len, want), pos_);
    pos_ += n;
    return {n, {}};
  }

  std::size_t before_last_read() const { return before_last_read_; }

 private:
  std::string bytes_;
  std::minstd_rand rng_;
  std::size_t pos_ = 0;
  std::size_t before_last_read_ = 0;
};

// The unstuffing rule written out once more, over the whole stream at once.
std::string UnstuffUpToEnd(const std::string& stream) {
  std::string body;
  bool escape = false;
  for (char c : stream) {
    auto b = static_cast<unsigned char>(c);
    if (b == 0x7E) break;
    if (b == 0x7D) {
      escape = true;
    } else {
      body.push_back(static_cast<char>(escape ? b + 0x20 : b));
      escape = false;
    }
  }
  return body;
}

void CheckSameOutcome(const vrn::Result<vrnpb::USBFRAME>& got, const std::string& body) {
  vrnpb::USBFRAME want;
  vrn::Error want_err = vrnpb::Unmarshal(body, &want);
  FUZZ_CHECK(got.err == want_err,
             "read error \"" + got.err.text() + "\", decoding gives \"" + want_err.text() + "\"");
  if (!want_err) {
    FUZZ_CHECK(google::protobuf::util::MessageDifferencer::Equals(got.value, want),
               "the frame read differs from the body decoded at once");
  }
}

void CheckStream(const std::string& stream, std::uint32_t seed) {
  SplitSource source(stream, seed);
  auto got = vrnusb::ReadFrameFrom(source, std::chrono::seconds(10));
  std::size_t end = stream.find('\x7E');
  if (end == std::string::npos) {
    FUZZ_CHECK(got.err == kEndOfInput, "a stream without an end flag gave a frame");
    return;
  }
  FUZZ_CHECK(source.before_last_read() <= end, "a read came after the one with the end flag");
  CheckSameOutcome(got, UnstuffUpToEnd(stream));
}

void CheckRoundTrip(const std::string& body, std::uint32_t seed) {
  std::string frame = vrnusb::StuffFrame(body);
  vrnusb::FrameUnstuffer unstuffer;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    bool ended = unstuffer.Push(static_cast<unsigned char>(frame[i]));
    FUZZ_CHECK(ended == (i + 1 == frame.size()), "the end flag is not the frame's last byte");
  }
  FUZZ_CHECK(unstuffer.body() == body, "a stuffed body does not read back");
  SplitSource source(frame, seed);
  CheckSameOutcome(vrnusb::ReadFrameFrom(source, std::chrono::seconds(10)), body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  auto seed = in.ConsumeIntegral<std::uint32_t>();
  std::string bytes = in.ConsumeRemainingBytesAsString();
  CheckStream(bytes, seed);
  CheckRoundTrip(bytes, seed);
  return 0;
}
