/*
 * Builds the Windows signer configuration: drive-less tool paths under Program Files (x86), key
 * object 10, label vrnmfg, and no PIN.
 */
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

}  // namespace opensc
