// Reads a configuration from outside JSON, in one piece and in reads of
// fuzzer-chosen sizes. The outcome must not depend on how the stream is cut,
// and the reader must not ask for more once the first value is complete.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/stream.h"
#include "vrnpb/json_read.h"
#include "vrnpb/json_scan.h"

namespace {

// Hands out the text in reads of the given sizes (the last size repeats) and
// remembers how much it had handed out before the latest read.
class ChunkReader : public vrn::Reader {
 public:
  ChunkReader(std::string text, std::vector<std::size_t> sizes)
      : text_(std::move(text)), sizes_(std::move(sizes)) {}

  vrn::Result<std::size_t> Read(char* buf, std::size_t len) override {
    before_last_read_ = pos_;
    std::size_t want = sizes_.empty() ? len : sizes_[std::min(reads_, sizes_.size() - 1)];
    ++reads_;
    std::size_t n = text_.copy(buf, std::min(len, want), pos_);
    pos_ += n;
    return {n, {}};
  }

  std::size_t before_last_read() const { return before_last_read_; }

 private:
  std::string text_;
  std::vector<std::size_t> sizes_;
  std::size_t pos_ = 0;
  std::size_t reads_ = 0;
  std::size_t before_last_read_ = 0;
};

// True when text already holds a complete first value, or a syntax error.
bool ValueDecided(const std::string& text) {
  vrnpb::JSONScanner scan;
  for (char c : text) {
    vrnpb::JSONScanner::Op op = scan.Step(static_cast<unsigned char>(c));
    if (op == vrnpb::JSONScanner::Op::kError || op == vrnpb::JSONScanner::Op::kEnd ||
        scan.ended()) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<std::size_t> sizes;
  for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n) {
    sizes.push_back(in.ConsumeIntegralInRange<std::size_t>(1, 64));
  }
  std::string text = in.ConsumeRemainingBytesAsString();

  vrn::StringReader whole(text);
  vrnpb::CONFIG expected;
  vrn::Error expected_err = vrnpb::readConfigJSON(whole, &expected);

  ChunkReader chunks(text, sizes);
  vrnpb::CONFIG config;
  vrn::Error err = vrnpb::readConfigJSON(chunks, &config);
  FUZZ_CHECK(err == expected_err, "the outcome depends on the read sizes: \"" + err.text() +
                                      "\" vs \"" + expected_err.text() + "\"");
  if (!err) {
    FUZZ_CHECK(config.SerializePartialAsString() == expected.SerializePartialAsString(),
               "the configuration depends on the read sizes");
  }
  FUZZ_CHECK(!ValueDecided(text.substr(0, chunks.before_last_read())),
             "the reader asked for more after the first value was complete");
  return 0;
}
