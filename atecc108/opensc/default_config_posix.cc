#include "atecc108/opensc/opensc.h"
#include "platform/process.h"

namespace opensc {
namespace {

// The full path found on search_path, or the bare name, which then fails to
// start.
std::string ToolPath(std::string_view name, std::string_view search_path) {
  std::string path = vrn::LookPath(name, search_path);
  return path.empty() ? std::string(name) : path;
}

}  // namespace

OpenSC DefaultOpenSC(std::string_view search_path) {
  OpenSC cfg = WindowsOpenSC();
  cfg.pgm_tool = ToolPath("pkcs15-tool", search_path);
  cfg.pgm_crypt = ToolPath("pkcs15-crypt", search_path);
  return cfg;
}

}  // namespace opensc
