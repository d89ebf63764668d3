#include <cstdlib>

#include "atecc108/opensc/opensc.h"

namespace opensc {

OpenSC WindowsOpenSC() {
  OpenSC cfg;
  cfg.pgm_tool = R"(\Program Files (x86)\OpenSC Project\OpenSC\tools\pkcs15-tool.exe)";
  cfg.pgm_crypt = R"(\Program Files (x86)\OpenSC Project\OpenSC\tools\pkcs15-crypt.exe)";
  cfg.key_id = "10";
  cfg.label = "vrnmfg";
  return cfg;
}

std::optional<std::string> PinFromEnvironment() {
  const char* pin = std::getenv("VRNCLI_PIN");
  if (pin == nullptr) return std::nullopt;
  return std::string(pin);
}

}  // namespace opensc
