// The process-wide records that every command uses, owned by the front end
// for the life of the process.
#pragma once

#include "atecc108/opensc/opensc.h"
#include "vrnconfig/vrnusb/vrnusbclient.h"

namespace vrncli {

// The one gateway client; the Before hook stores the discovered port in Dev.
extern vrnusb::Client client;
// The signer configuration in use, copied from the default at start-up.
extern opensc::OpenSC openSC;

// Start-up work that precedes the application: the signer configuration.
// The message schema has done its own during static initialisation.
void StartUp();

}  // namespace vrncli
