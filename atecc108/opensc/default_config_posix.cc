#include "atecc108/opensc/opensc.h"
#include "platform/process.h"

namespace opensc {
namespace {

// The full path found on searchPath, or the bare name, which then fails to
// start.
std::string ToolPath(std::string_view name, std::string_view searchPath) {
  std::string path = vrn::LookPath(name, searchPath);
  return path.empty() ? std::string(name) : path;
}

}  // namespace

OpenSC DefaultOpenSC(std::string_view searchPath) {
  OpenSC cfg = WindowsOpenSC();
  cfg.pgm_tool = ToolPath("pkcs15-tool", searchPath);
  cfg.pgm_crypt = ToolPath("pkcs15-crypt", searchPath);
  return cfg;
}

}  // namespace opensc
