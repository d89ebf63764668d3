// Decodes outside bytes as a reply frame. Whatever decodes must encode again,
// and that encoding must decode to the same message and encode to the same
// bytes.
#include <google/protobuf/util/message_differencer.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "vrnpb/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vrnpb::USBFRAME frame;
  if (vrnpb::Unmarshal(bytes, &frame)) return 0;

  auto [encoded, err] = vrnpb::Marshal(frame);
  FUZZ_CHECK(!err, "a decoded frame does not encode: " + err.text());
  vrnpb::USBFRAME again;
  vrn::Error again_err = vrnpb::Unmarshal(encoded, &again);
  FUZZ_CHECK(!again_err, "an encoded frame does not decode: " + again_err.text());
  FUZZ_CHECK(google::protobuf::util::MessageDifferencer::Equals(frame, again),
             "decode(encode(frame)) differs from frame");
  auto [reencoded, reerr] = vrnpb::Marshal(again);
  FUZZ_CHECK(!reerr && reencoded == encoded, "encoding is not stable");
  return 0;
}
