// On Windows the port is found in the registry, read through the system's own
// reg.exe: taken from the system directory, so that no search of the current
// directory or PATH can supply another program.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/win32_text.h"
#include "vrncli/discover_serial_windows.h"
#include "vrncli/discovery.h"

namespace vrncli {
namespace {

// The full path of reg.exe, or an empty text when the system directory is unknown.
std::string RegistryToolPath() {
  const UINT needed = GetSystemDirectoryW(nullptr, 0);
  if (needed == 0) return "";
  std::wstring dir(needed, L'\0');
  const UINT length = GetSystemDirectoryW(dir.data(), needed);
  if (length == 0 || length >= needed) return "";
  dir.resize(length);
  return vrn::Narrow(dir + L"\\reg.exe");
}

}  // namespace

vrn::Result<std::string> DiscoverPort(std::string_view /*portSetting*/, vrn::Writer& diagnostics) {
  const std::string regPath = RegistryToolPath();
  const RegistryQuery reg = [&regPath](const std::vector<std::string>& args) {
    if (regPath.empty()) {
      return vrn::Result<std::string>{{}, vrn::Error::New("the system directory is unknown")};
    }
    return vrn::RunProgram(regPath, args, "");
  };
  return discoverUSBModem(reg, GatewayVendorId(), diagnostics);
}

}  // namespace vrncli
