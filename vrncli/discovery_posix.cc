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
std::optional<fs::path> UsbInterfaceOf(const fs::path& tty_dir) {
  std::error_code ec;
  const fs::path device = fs::canonical(tty_dir / "device", ec);
  if (ec) return std::nullopt;
  for (const fs::path& dir : {device, device.parent_path()}) {
    if (fs::is_regular_file(dir / "bInterfaceNumber", ec)) return dir;
  }
  return std::nullopt;
}

bool IsGatewayTty(const fs::path& tty_dir, std::string_view vendor_id) {
  const auto interface = UsbInterfaceOf(tty_dir);
  if (!interface || ReadAttribute(*interface / "bInterfaceNumber") != "02") return false;
  const fs::path usb_device = interface->parent_path();
  return EqualIgnoringCase(ReadAttribute(usb_device / "idVendor"), vendor_id) &&
         EqualIgnoringCase(ReadAttribute(usb_device / "idProduct"), "0002");
}

std::vector<std::string> SortedTtyNames(const fs::path& class_dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(class_dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

vrn::Result<std::string> DiscoverPort(std::string_view port_setting, vrn::Writer& /*diagnostics*/) {
  return DiscoverPosixPort(port_setting, "/sys", GatewayVendorId());
}

vrn::Result<std::string> DiscoverPosixPort(std::string_view port_setting, const fs::path& sys_root,
                                           std::string_view vendor_id) {
  if (!port_setting.empty()) return {std::string(port_setting), {}};
  return FindSysfsPort(sys_root, vendor_id);
}

vrn::Result<std::string> FindSysfsPort(const fs::path& sys_root, std::string_view vendor_id) {
  const fs::path class_dir = sys_root / "class" / "tty";
  for (const auto& name : SortedTtyNames(class_dir)) {
    if (IsGatewayTty(class_dir / name, vendor_id)) return {"/dev/" + name, {}};
  }
  return {{}, vrn::Error::New("USB device could not be found")};
}

}  // namespace vrncli
