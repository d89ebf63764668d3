// Streams and messages shared by the rendering tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stream.h"
#include "testsupport/files.h"
#include "vrnpb/vrnpb.pb.h"

namespace vrnpb::testing {

// Records every write; the write numbered fail_at (from 0) fails with error.
class RecordingWriter : public vrn::Writer {
 public:
  RecordingWriter() = default;
  RecordingWriter(std::size_t fail_at, std::string error) : fail_at_(fail_at), error_(error) {}

  vrn::Error Write(std::string_view data) override {
    writes.emplace_back(data);
    if (writes.size() - 1 == fail_at_) return vrn::Error::New(error_);
    return {};
  }

  std::vector<std::string> writes;

 private:
  std::size_t fail_at_ = SIZE_MAX;
  std::string error_;
};

// A configuration that shows nesting, presence and escaping: setup with mode auto, ethernet
// present without fields, and wifi with six fields, one of them a text with
// non-ASCII, markup characters and quotes.
inline CONFIG SampleConfig() {
  CONFIG c;
  c.mutable_setup()->set_mode("auto");
  c.mutable_ethernet();
  SERVICE* wifi = c.mutable_wifi();
  wifi->set_ipv4method("auto");
  wifi->set_ipv6prefixlength(0);
  wifi->add_nameservers("10.0.0.1");
  wifi->add_nameservers("10.0.0.2");
  wifi->set_name("B\xC3\xBCro <1> & \"x\"");
  wifi->set_strength(70);
  return c;
}

// The sample configuration's renderings, byte for byte, as golden files: its
// JSON line and its text.
inline std::string SampleConfigJSON() {
  return testsupport::ReadFile(testsupport::SourcePath("vrnpb/testdata/sample-config-json.golden"));
}
inline std::string SampleConfigText() {
  return testsupport::ReadFile(testsupport::SourcePath("vrnpb/testdata/sample-config-text.golden"));
}

// A status with three fields and ten bytes of unknown fields
// (field 30 as varint 5; field 31 with the bytes 61 00 C3 A9).
inline STATUS SampleStatus() {
  STATUS s;
  s.set_version("2.1");
  s.set_isnetworkconnected(false);
  s.set_iswirelessconnected(true);
  s.mutable_unknown_fields()->AddVarint(30, 5);
  s.mutable_unknown_fields()->AddLengthDelimited(31, std::string("a\0\xC3\xA9", 4));
  return s;
}

}  // namespace vrnpb::testing
