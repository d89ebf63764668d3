// Runs port discovery over registry tool outputs and failures taken from
// outside bytes, one per query in the order the queries are made. A port
// found must be a whole field of the serial port listing, the tool runs at
// most 2 + (instance lines) times, and the line helpers keep their rules.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "vrncli/discover_serial_windows.h"

namespace {

void CheckLineHelpers(const std::string& text) {
  std::vector<std::string> lines = vrncli::SplitCRLF(text);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += "\r\n";
    joined += lines[i];
  }
  FUZZ_CHECK(joined == text, "joining the split lines does not give the text back");
  for (const std::string& line : lines) {
    for (const std::string& field : vrncli::WhitespaceFields(line)) {
      FUZZ_CHECK(!field.empty(), "an empty field");
      FUZZ_CHECK(line.find(field) != std::string::npos, "a field that is not part of its line");
      FUZZ_CHECK(vrncli::WhitespaceFields(field) == std::vector<std::string>{field},
                 "a field that divides further");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<std::string> outputs;
  int runs = 0;
  vrncli::RegistryQuery reg = [&](const std::vector<std::string>&) -> vrn::Result<std::string> {
    ++runs;
    if (in.ConsumeBool()) return {{}, vrn::Error::New("exit status 1")};
    outputs.push_back(in.ConsumeRandomLengthString(512));
    return {outputs.back(), {}};
  };
  vrn::StringWriter diagnostics;
  auto [port, err] = vrncli::discoverUSBModem(reg, "FFFF", diagnostics);

  for (const std::string& out : outputs) CheckLineHelpers(out);
  if (outputs.empty()) return 0;  // the instance query failed
  std::string instances = outputs[0];
  std::size_t instance_lines = 1;
  for (std::size_t at = 0; (at = instances.find("\r\n", at)) != std::string::npos; at += 2) {
    ++instance_lines;
  }
  FUZZ_CHECK(runs <= 2 + static_cast<int>(instance_lines), "too many registry queries");
  if (err) return 0;
  FUZZ_CHECK(outputs.size() >= 3, "a port found without its queries");
  const std::string& listing = outputs[1];
  bool listed = false;
  for (const std::string& line : vrncli::SplitCRLF(listing)) {
    std::vector<std::string> fields = vrncli::WhitespaceFields(line);
    listed = listed || (fields.size() == 3 && fields[2] == port);
  }
  FUZZ_CHECK(listed, "the port found is not in the serial port listing");
  return 0;
}
