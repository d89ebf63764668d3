#include "atecc108/opensc/opensc.h"
#include "platform/system_drive.h"

namespace opensc {

// No search: the tools have fixed paths.
OpenSC DefaultOpenSC(std::string_view /*search_path*/) {
  OpenSC cfg = WindowsOpenSC();
  // The tools installed on the system drive, never a program planted at the
  // same path on the current directory's drive.
  cfg.pgm_tool = vrn::RootedOnSystemDrive(cfg.pgm_tool);
  cfg.pgm_crypt = vrn::RootedOnSystemDrive(cfg.pgm_crypt);
  return cfg;
}

}  // namespace opensc
