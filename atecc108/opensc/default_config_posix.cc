#include "atecc108/opensc/opensc.h"
#include "platform/process.h"

namespace opensc {
namespace {

// The full path found on PATH, or the bare name, which then fails to start.
std::string ToolPath(std::string_view name) {
  std::string path = vrn::LookPath(name);
  return path.empty() ? std::string(name) : path;
}

}  // namespace

OpenSC DefaultOpenSC() {
  OpenSC cfg = WindowsOpenSC();
  cfg.pgm_tool = ToolPath("pkcs15-tool");
  cfg.pgm_crypt = ToolPath("pkcs15-crypt");
  return cfg;
}

}  // namespace opensc
