/*
 * Picks the gateway's tty: a non-empty port setting is taken as given, otherwise each entry of
 * class/tty under sysRoot is tried in sorted name order. For each tty, the device link is resolved
 * to a USB interface, which is the link's target or that target's parent, whichever holds
 * bInterfaceNumber. The interface number must be 02, and the USB device above it must report the
 * wanted vendor and product 0002. The first tty that passes gives its /dev path, and finding none
 * gives a not-found error.
 */
#include "vrncli/discover_serial_posix.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace vrncli {
namespace {

namespace fs = std::filesystem;

// The first line of a sysfs attribute file, or "" when it cannot be read.
std::string readAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  // A missing or unreadable file leaves the stream failed and the line empty, so such an attribute
  // never matches "02" or a vendor id.
  std::getline(in, line);
  return line;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  // The four-iterator std::equal also compares lengths, so "ffff" matches "FFFF" but "FFF" does
  // not.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The USB interface directory behind a tty's device link. CDC ACM ttys link
// to the interface itself; USB-serial drivers put a port device in between.
std::optional<fs::path> usbInterfaceOf(const fs::path& ttyDir) {
  std::error_code ec;
  const fs::path device = fs::canonical(ttyDir / "device", ec);
  if (ec) return std::nullopt;
  for (const fs::path& dir : {device, device.parent_path()}) {
    if (fs::is_regular_file(dir / "bInterfaceNumber", ec)) return dir;
  }
  return std::nullopt;
}

bool isGatewayTty(const fs::path& ttyDir, std::string_view vendorId) {
  const auto interface = usbInterfaceOf(ttyDir);
  if (!interface || readAttribute(*interface / "bInterfaceNumber") != "02") return false;
  const fs::path usbDevice = interface->parent_path();
  return equalIgnoringCase(readAttribute(usbDevice / "idVendor"), vendorId) &&
         equalIgnoringCase(readAttribute(usbDevice / "idProduct"), "0002");
}

std::vector<std::string> sortedTtyNames(const fs::path& classDir) {
  std::vector<std::string> names;
  std::error_code ec;
  // A listing error ends the loop quietly and the names read so far are still used; sorting makes
  // the choice among several gateways stable.
  for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

vrn::Result<std::string> discoverPosixPort(std::string_view portSetting, const fs::path& sysRoot,
                                           std::string_view vendorId) {
  if (!portSetting.empty()) return {std::string(portSetting), {}};
  return findSysfsPort(sysRoot, vendorId);
}

vrn::Result<std::string> findSysfsPort(const fs::path& sysRoot, std::string_view vendorId) {
  const fs::path classDir = sysRoot / "class" / "tty";
  for (const auto& name : sortedTtyNames(classDir)) {
    if (isGatewayTty(classDir / name, vendorId)) return {"/dev/" + name, {}};
  }
  return {{}, vrn::Error::New("USB device could not be found")};
}

}  // namespace vrncli
