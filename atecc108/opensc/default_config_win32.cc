#include "atecc108/opensc/opensc.h"

namespace opensc {

OpenSC DefaultOpenSC() { return WindowsOpenSC(); }

}  // namespace opensc
