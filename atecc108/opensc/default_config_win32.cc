#include "atecc108/opensc/opensc.h"

namespace opensc {

OpenSC DefaultOpenSC() {
  OpenSC cfg = WindowsOpenSC();
  cfg.pin = PinFromEnvironment();
  return cfg;
}

}  // namespace opensc
