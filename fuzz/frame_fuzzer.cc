// Reads a reply frame from outside bytes, repeated to reach the size bound,
// that arrive in reads cut at fuzzer-chosen places, empty reads included, on
// a clock that the source moves: some reads come only after a pause, longer
// than the reply timeout now and then. The outcome must be the first of the
// events that the whole stream and the pauses give: the end flag (the body up
// to it decoded at once), the byte that takes the body or the bytes taken in
// past their bounds, the timeout, the end of the input. No read may come
// after the one that ended the frame, and a body stuffed as a frame must read
// back as that body.
#include <fuzzer/FuzzedDataProvider.h>
#include <google/protobuf/util/message_differencer.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "vrnconfig/vrnusb/frame.h"
#include "vrnconfig/vrnusb/vrnusb.h"
#include "vrnpb/codec.h"

namespace {

using std::chrono::milliseconds;

const vrn::Error kEndOfInput = vrn::Error::New("end of input");
constexpr milliseconds kTimeout{1000};
constexpr std::size_t kNone = std::string::npos;

// One read as the gateway's side plays it: the pause before its bytes, and
// how many it brings at most (0: a read that brings nothing at once).
struct Step {
  milliseconds pause{0};
  std::size_t size = 0;
};

// The reads of one run, drawn from a seed: the source and the expectation
// draw the same ones.
class Script {
 public:
  Script(std::uint32_t seed, bool pauses) : rng_(seed), pauses_(pauses) {}

  Step Next() {
    Step step;
    if (pauses_ && rng_() % 4 == 0) step.pause = milliseconds(rng_() % (2 * kTimeout.count() + 1));
    if (rng_() % 8 != 0) step.size = 1 + rng_() % (rng_() % 2 ? 4 : 600);
    return step;
  }

 private:
  std::minstd_rand rng_;
  bool pauses_;
};

// Bytes in memory, handed out as the script says, on a clock of its own.
// Fails once the bytes are used up.
class ScriptedSource : public vrnusb::ByteSource {
 public:
  ScriptedSource(const std::string& bytes, Script script) : bytes_(bytes), script_(script) {}

  vrn::Result<std::size_t> Read(char* buf, std::size_t len, milliseconds wait) override {
    before_last_read_ = pos_;
    if (pos_ == bytes_.size()) return {0, kEndOfInput};
    if (!pending_) pending_ = script_.Next();
    if (pending_->pause > wait) {  // nothing arrives within the wait
      now_ += wait;
      pending_->pause -= wait;
      return {0, {}};
    }
    now_ += pending_->pause;
    std::size_t n = bytes_.copy(buf, std::min(len, pending_->size), pos_);
    pending_.reset();
    pos_ += n;
    return {n, {}};
  }

  Clock::time_point Now() const override { return Clock::time_point() + now_; }
  std::size_t before_last_read() const { return before_last_read_; }

 private:
  const std::string& bytes_;
  Script script_;
  std::optional<Step> pending_;
  milliseconds now_{0};
  std::size_t pos_ = 0;
  std::size_t before_last_read_ = 0;
};

// Where the reads stop in the stream: at the first byte of the read that
// comes too late, or at the end of the stream.
struct Stop {
  std::size_t at = 0;
  bool timeout = false;
};

// A read is made only before the deadline, and its bytes count when they
// arrive by then.
Stop WhereReadsStop(const std::string& stream, Script script) {
  auto deadline = kTimeout;
  milliseconds now{0};
  std::size_t pos = 0;
  while (pos < stream.size()) {
    if (now >= deadline) return {pos, true};
    Step step = script.Next();
    now += step.pause;
    if (now > deadline) return {pos, true};
    if (step.size == 0) continue;
    pos += std::min({step.size, vrnusb::kReadBlock, stream.size() - pos});
    deadline = now + kTimeout;
  }
  return {pos, false};
}

// The unstuffing rule written out once more, over the whole stream at once:
// the body up to the first end flag, where that flag is, and where the bytes
// first go past the bounds.
struct Scan {
  std::string body;
  std::size_t end = kNone;
  std::size_t too_large = kNone;
};

Scan ScanStream(const std::string& stream, std::size_t max_body) {
  Scan scan;
  bool escape = false;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    auto b = static_cast<unsigned char>(stream[i]);
    if (b == 0x7E) {
      scan.end = i;
      return scan;
    }
    if (b == 0x7D) {
      escape = true;
    } else {
      scan.body.push_back(static_cast<char>(escape ? b + 0x20 : b));
      escape = false;
    }
    // i + 1 bytes taken in, none of them an end flag.
    if (scan.too_large == kNone &&
        (i + 1 > vrnusb::MaxFrameRaw(max_body) || scan.body.size() > max_body)) {
      scan.too_large = i;
    }
  }
  return scan;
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

std::string TimeoutText(bool started) {
  if (!started) return "no reply from the gateway within 1 s";
  return "the gateway's reply stopped: no byte for 1 s";
}

void CheckStream(const std::string& stream, std::size_t max_body, std::uint32_t seed) {
  ScriptedSource source(stream, Script(seed, true));
  auto got = vrnusb::ReadFrameFrom(source, kTimeout, max_body);
  Scan scan = ScanStream(stream, max_body);
  Stop stop = WhereReadsStop(stream, Script(seed, true));
  std::size_t first = std::min(scan.end, scan.too_large);
  if (first != kNone && first < stop.at) {
    FUZZ_CHECK(source.before_last_read() <= first,
               "a read came after the one that ended the frame");
    if (first == scan.too_large) {
      FUZZ_CHECK(got.err.text() == "reply frame larger than " + std::to_string(max_body) + " bytes",
                 "the bound was passed at byte " + std::to_string(first) + ", the read gave \"" +
                     got.err.text() + "\"");
    } else {
      CheckSameOutcome(got, scan.body);
    }
  } else if (stop.timeout) {
    FUZZ_CHECK(got.err.text() == TimeoutText(stop.at > 0),
               "a pause past the timeout at byte " + std::to_string(stop.at) +
                   ", the read gave \"" + got.err.text() + "\"");
  } else {
    FUZZ_CHECK(got.err == kEndOfInput, "a stream without an end gave \"" + got.err.text() + "\"");
  }
}

void CheckRoundTrip(const std::string& body, std::uint32_t seed) {
  std::string frame = vrnusb::StuffFrame(body);
  vrnusb::FrameUnstuffer unstuffer;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    bool ended = unstuffer.Push(static_cast<unsigned char>(frame[i]));
    FUZZ_CHECK(ended == (i + 1 == frame.size()), "the end flag is not the frame's last byte");
  }
  FUZZ_CHECK(unstuffer.body() == body, "a stuffed body does not read back");
  ScriptedSource source(frame, Script(seed, false));
  CheckSameOutcome(vrnusb::ReadFrameFrom(source, kTimeout), body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  auto seed = in.ConsumeIntegral<std::uint32_t>();
  auto max_body = in.ConsumeIntegralInRange<std::size_t>(0, 1024);
  auto copies = in.ConsumeIntegralInRange<std::size_t>(1, 16);
  std::string bytes = in.ConsumeRemainingBytesAsString();
  std::string stream;
  for (std::size_t i = 0; i < copies; ++i) stream += bytes;
  CheckStream(stream, max_body, seed);
  CheckRoundTrip(bytes, seed);
  return 0;
}
