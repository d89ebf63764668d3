/*
 * Finds the gateway's COM port through three kinds of REG queries, parsing only the text they
 * return. The vendor's instance key lists device instances, one full key per CR LF line.
 * SERIALCOMM lists the serial ports. Then each instance's Device Parameters key is asked for
 * PortName, in listing order. The first instance whose port name appears exactly among the listed
 * ports wins, and later instances are never queried. A failure of either listing query ends the
 * search with an error, while a bad port line or instance is reported on diagnostics and skipped.
 */
#include "vrncli/discover_serial_windows.h"

#include <algorithm>
#include <optional>

#include "unicode/classes.h"
#include "unicode/utf8.h"

namespace vrncli {
namespace {

constexpr std::string_view kUSBEnumKey =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USB\\";
constexpr std::string_view kSerialCommKey = "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr std::string_view kDeviceParameters = "\\Device Parameters";

std::string_view Trim(std::string_view s, std::string_view cutset) {
  const auto first = s.find_first_not_of(cutset);
  // Empty text, or text made only of cutset characters, gives an empty view.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(cutset) - first + 1);
}

// Fields shown as a list: "[" the fields joined by single blanks "]".
std::string FieldList(const std::vector<std::string>& fields) {
  std::string text = "[";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ' ';
    text += fields[i];
  }
  return text + "]";
}

// The port names of the serial port listing. Its first line is the key's
// name; every further line should be: value name, type, port name.
std::vector<std::string> ListedPorts(std::string_view listing, vrn::Writer& diagnostics) {
  std::vector<std::string> ports;
  const auto lines = SplitCRLF(Trim(listing, "\r\n"));
  // Index 0 is the key-name line, so it is skipped even when it happens to hold three fields.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    auto fields = WhitespaceFields(lines[i]);
    if (fields.size() == 3) {
      ports.push_back(std::move(fields[2]));
    } else {
      (void)diagnostics.Write("Unexpected Field formatting " + FieldList(fields) + "\n");
    }
  }
  return ports;
}

// The value PortName under propString, or nothing (reported) when it cannot
// be queried or parsed.
std::optional<std::string> InstancePort(const RegistryQuery& reg, const std::string& propString,
                                        vrn::Writer& diagnostics) {
  auto [output, err] = reg({"QUERY", propString, "/v", "PortName"});
  if (err) {
    (void)diagnostics.Write("Error Fetching COM Port for " + propString + ": " + err.text() + "\n");
    return std::nullopt;
  }
  // The key's name, then the value line.
  const auto properties = SplitCRLF(Trim(output, "\r\n"));
  // After trimming, only the key line and the value line should remain, so exactly two lines are
  // accepted; one line or three lines get the same message.
  if (properties.size() != 2) {
    (void)diagnostics.Write("Too many lines returned by Property Request for " + propString + "\n");
    return std::nullopt;
  }
  auto fields = WhitespaceFields(properties[1]);
  if (fields.size() != 3) {
    (void)diagnostics.Write("Unexpect Field formatting: " + properties[1] + "\n");
    return std::nullopt;
  }
  return std::move(fields[2]);
}

}  // namespace

std::string InstanceKey(std::string_view vendor_id) {
  std::string key(kUSBEnumKey);
  key += "VID_";
  key += vendor_id;
  key += "&PID_0002&MI_02";
  return key;
}

std::vector<std::string> SplitCRLF(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t cut; (cut = text.find("\r\n", start)) != std::string_view::npos;
       start = cut + 2) {
    lines.emplace_back(text.substr(start, cut - start));
  }
  // The tail after the last pair is always added, so empty text gives one empty line and a
  // trailing CR LF gives a final empty line.
  lines.emplace_back(text.substr(start));
  return lines;
}

std::vector<std::string> WhitespaceFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = std::string_view::npos;  // start of the field being read
  for (std::size_t pos = 0; pos < line.size();) {
    // Invalid bytes are not white space, so they join the current field; pos advances by the size
    // the decoder reports.
    const vrn::DecodedRune rune = vrn::DecodeRune(line.substr(pos));
    if (rune.valid && vrn::IsWhiteSpace(rune.rune)) {
      if (start != std::string_view::npos) fields.emplace_back(line.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    pos += rune.size;
  }
  if (start != std::string_view::npos) fields.emplace_back(line.substr(start));
  return fields;
}

vrn::Result<std::string> discoverUSBModem(const RegistryQuery& reg, std::string_view vendor_id,
                                          vrn::Writer& diagnostics) {
  auto [instances, list_err] = reg({"QUERY", InstanceKey(vendor_id)});
  if (list_err) {
    return {{}, vrn::Error::New("Error Fetching Varnel USB list: " + list_err.text())};
  }
  // Each line is the full key of one device instance; inner lines keep their blanks.
  const auto devices = SplitCRLF(Trim(instances, " \r\n"));

  auto [serial_comm, comm_err] = reg({"QUERY", std::string(kSerialCommKey)});
  if (comm_err) {
    return {{}, vrn::Error::New("Error Fetching Serial Port List: " + comm_err.text())};
  }
  const auto ports = ListedPorts(serial_comm, diagnostics);

  // The instance listing was trimmed of blanks and line ends, so an empty or blank listing still
  // gives one empty device, whose query key is the Device Parameters suffix alone.
  for (const auto& device : devices) {
    const auto port = InstancePort(reg, device + std::string(kDeviceParameters), diagnostics);
    if (port && std::find(ports.begin(), ports.end(), *port) != ports.end()) {
      return {*port, {}};
    }
  }
  return {{}, vrn::Error::New("USB device could not be found")};
}

}  // namespace vrncli
