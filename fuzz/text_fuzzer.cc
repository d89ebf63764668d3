// Renders decoded messages, with unknown fields of every wire type and groups,
// in both text forms. A writer that fails part way must stop the rendering
// with its own error and leave a prefix of the full output.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/stream.h"
#include "vrnpb/codec.h"
#include "vrnpb/text.h"

namespace {

// Takes the first writes whole, then fails.
class FailingWriter : public vrn::Writer {
 public:
  explicit FailingWriter(int good_writes) : left_(good_writes) {}
  vrn::Error Write(std::string_view data) override {
    if (left_-- <= 0) return vrn::Error::New("disk full");
    text_.append(data);
    return {};
  }
  const std::string& text() const { return text_; }

 private:
  int left_;
  std::string text_;
};

std::unique_ptr<google::protobuf::Message> NewMessage(std::uint8_t kind) {
  switch (kind % 3) {
    case 0:
      return std::make_unique<vrnpb::CONFIG>();
    case 1:
      return std::make_unique<vrnpb::STATUS>();
    default:
      return std::make_unique<vrnpb::USBFRAME>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::unique_ptr<google::protobuf::Message> msg = NewMessage(data[0]);
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (vrnpb::Unmarshal(bytes, msg.get())) return 0;

  vrn::StringWriter full;
  FUZZ_CHECK(!vrnpb::writeText(*msg, full), "rendering into memory failed");
  const std::string& text = full.text();
  FUZZ_CHECK(text.empty() || text.back() == '\n', "rendering does not end with a line end");

  std::string compact = vrnpb::String(msg.get());
  FUZZ_CHECK(compact.empty() || compact.back() == ' ', "one-line form does not end with a blank");
  FUZZ_CHECK(compact.find('\n') == std::string::npos, "one-line form holds a line break");

  // A 4096-byte buffer: the writer sees one write per full buffer.
  FailingWriter cut(static_cast<int>(text.size() / 8192));
  vrn::Error err = vrnpb::writeText(*msg, cut);
  if (text.size() > cut.text().size()) {
    FUZZ_CHECK(err && err.text() == "disk full", "a failed write was not returned");
  }
  FUZZ_CHECK(text.compare(0, cut.text().size(), cut.text()) == 0,
             "a cut rendering is not a prefix of the full one");
  return 0;
}
