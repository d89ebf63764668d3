#include "vrncli/records.h"

namespace vrncli {

vrnusb::Client client;
opensc::OpenSC openSC;

void StartUp() { openSC = opensc::DefaultOpenSC(); }

}  // namespace vrncli
