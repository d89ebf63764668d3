// Without the Windows registry: the port setting names the port, else the
// kernel's sysfs view of USB ttys is scanned.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "vrncli/discovery.h"

namespace vrncli {
namespace {

namespace fs = std::filesystem;

// The first line of a sysfs attribute file, or "" when it cannot be read.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The USB interface directory behind a tty's device link. CDC ACM ttys link
// to the interface itself; USB-serial drivers put a port device in between.
std::optional<fs::path> UsbInterfaceOf(const fs::path& ttyDir) {
  std::error_code ec;
  const fs::path device = fs::canonical(ttyDir / "device", ec);
  if (ec) return std::nullopt;
  for (const fs::path& dir : {device, device.parent_path()}) {
    if (fs::is_regular_file(dir / "bInterfaceNumber", ec)) return dir;
  }
  return std::nullopt;
}

bool IsGatewayTty(const fs::path& ttyDir, std::string_view vendorId) {
  const auto interface = UsbInterfaceOf(ttyDir);
  if (!interface || ReadAttribute(*interface / "bInterfaceNumber") != "02") return false;
  const fs::path usbDevice = interface->parent_path();
  return EqualIgnoringCase(ReadAttribute(usbDevice / "idVendor"), vendorId) &&
         EqualIgnoringCase(ReadAttribute(usbDevice / "idProduct"), "0002");
}

std::vector<std::string> SortedTtyNames(const fs::path& classDir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

vrn::Result<std::string> DiscoverPort(std::string_view portSetting, vrn::Writer& /*diagnostics*/) {
  return DiscoverPosixPort(portSetting, "/sys", GatewayVendorId());
}

vrn::Result<std::string> DiscoverPosixPort(std::string_view portSetting, const fs::path& sysRoot,
                                           std::string_view vendorId) {
  if (!portSetting.empty()) return {std::string(portSetting), {}};
  return FindSysfsPort(sysRoot, vendorId);
}

vrn::Result<std::string> FindSysfsPort(const fs::path& sysRoot, std::string_view vendorId) {
  const fs::path classDir = sysRoot / "class" / "tty";
  for (const auto& name : SortedTtyNames(classDir)) {
    if (IsGatewayTty(classDir / name, vendorId)) return {"/dev/" + name, {}};
  }
  return {{}, vrn::Error::New("USB device could not be found")};
}

}  // namespace vrncli
