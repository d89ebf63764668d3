// Writes the JSON rendering of the configuration and the status that outside
// bytes decode to, as get-config and get-status do with a gateway's reply.
// Each line must be one JSON value and a line end, with no control byte or
// '<', '>', '&' left unescaped. A configuration must read back as itself
// (unknown fields aside; a text that is not UTF-8 comes back as UTF-8), and
// what was read back must render as the same line.
#include <google/protobuf/util/message_differencer.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/stream.h"
#include "vrnpb/codec.h"
#include "vrnpb/json_read.h"
#include "vrnpb/json_scan.h"
#include "vrnpb/json_write.h"

namespace {

namespace pb = google::protobuf;

// Well-formed UTF-8 as the Unicode standard defines it, written out anew.
bool IsUTF8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80                 ? 1
              : b >= 0xC2 && b <= 0xDF ? 2
              : b >= 0xE0 && b <= 0xEF ? 3
              : b >= 0xF0 && b <= 0xF4 ? 4
                                       : 0;
    if (len == 0 || i + len > s.size()) return false;
    std::uint32_t cp = len == 1 ? b : b & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

template <typename Message>
std::string Line(const Message& m) {
  vrn::StringWriter out;
  vrn::Error err = vrnpb::writeJSON(m, out);
  FUZZ_CHECK(!err, "writing JSON failed: " + err.text());
  return out.text();
}

void CheckLine(const std::string& line) {
  FUZZ_CHECK(!line.empty() && line.back() == '\n', "the line does not end with LF");
  const std::size_t json_end = line.size() - 1;
  vrnpb::JSONScanner scan;
  for (std::size_t i = 0; i < json_end; ++i) {
    auto b = static_cast<unsigned char>(line[i]);
    FUZZ_CHECK(b >= 0x20 && b != '<' && b != '>' && b != '&',
               "byte " + std::to_string(b) + " unescaped at " + std::to_string(i));
    FUZZ_CHECK(scan.Step(b) != vrnpb::JSONScanner::Op::kError,
               "not JSON at byte " + std::to_string(i) + ": " + line);
    FUZZ_CHECK(scan.ended() == (i + 1 == json_end), "the line is not one JSON value: " + line);
  }
}

// line with each \ufffd escape as the character itself, as a text that
// holds that character is written.
std::string WithReplacementsRaw(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\') {
      out.push_back(line[i]);
    } else if (line.compare(i, 6, "\\ufffd") == 0) {
      out += "\xEF\xBF\xBD";
      i += 5;
    } else {
      out.append(line, i, 2);  // any other escape, kept whole
      ++i;
    }
  }
  return out;
}

// Sets aside, in both, each text of want that is not UTF-8, once got's text
// in its place was found to be UTF-8.
void SetAsideNonUTF8(pb::Message* want, pb::Message* got) {
  const pb::Reflection* w = want->GetReflection();
  const pb::Reflection* g = got->GetReflection();
  const pb::Descriptor* type = want->GetDescriptor();
  for (int i = 0; i < type->field_count(); ++i) {
    const pb::FieldDescriptor* f = type->field(i);
    if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE) {
      if (w->HasField(*want, f) && g->HasField(*got, f)) {
        SetAsideNonUTF8(w->MutableMessage(want, f), g->MutableMessage(got, f));
      }
    } else if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_STRING && f->is_repeated()) {
      int n = std::min(w->FieldSize(*want, f), g->FieldSize(*got, f));
      for (int k = 0; k < n; ++k) {
        if (IsUTF8(w->GetRepeatedString(*want, f, k))) continue;
        FUZZ_CHECK(IsUTF8(g->GetRepeatedString(*got, f, k)),
                   f->full_name() + " read back not UTF-8");
        w->SetRepeatedString(want, f, k, "");
        g->SetRepeatedString(got, f, k, "");
      }
    } else if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_STRING && w->HasField(*want, f) &&
               g->HasField(*got, f) && !IsUTF8(w->GetString(*want, f))) {
      FUZZ_CHECK(IsUTF8(g->GetString(*got, f)), f->full_name() + " read back not UTF-8");
      w->SetString(want, f, "");
      g->SetString(got, f, "");
    }
  }
}

void CheckConfig(const vrnpb::CONFIG& config) {
  const std::string line = Line(config);
  CheckLine(line);
  vrn::StringReader in(line);
  vrnpb::CONFIG back;
  vrn::Error err = vrnpb::readConfigJSON(in, &back);
  FUZZ_CHECK(!err, "the line does not read back: " + err.text() + ": " + line);
  FUZZ_CHECK(Line(back) == WithReplacementsRaw(line),
             "what was read back renders differently: " + line);
  vrnpb::CONFIG want = config;
  want.DiscardUnknownFields();
  SetAsideNonUTF8(&want, &back);
  FUZZ_CHECK(pb::util::MessageDifferencer::Equals(want, back),
             "read back differs: " + want.ShortDebugString() + " / " + back.ShortDebugString());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vrnpb::USBFRAME frame;
  if (vrnpb::Unmarshal(bytes, &frame)) return 0;
  if (frame.has_config()) CheckConfig(frame.config());
  if (frame.has_status()) CheckLine(Line(frame.status()));
  return 0;
}
