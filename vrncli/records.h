// The process-wide records that every command uses, owned by the front end
// for the life of the process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "atecc108/opensc/opensc.h"
#include "vrnconfig/vrnusb/vrnusbclient.h"

namespace vrncli {

// The one gateway client; the Before hook stores the discovered port in Dev.
extern vrnusb::Client client;
// The signer configuration in use, copied from the default at start-up, with
// the card's PIN when VRNCLI_PIN gives it (gen-cert asks for it otherwise).
extern opensc::OpenSC openSC;
// VRNCLI_PORT as start-up found it, empty when unset: the port to use where
// there is no registry to ask.
extern std::string port_setting;

// Start-up work that precedes the application: the settings read from the
// environment (VRNCLI_PORT, VRNCLI_PIN, and PATH for the signer's tools),
// which nothing below the front end reads; the build's
// certificate key, which goes to the client; and the signer configuration.
// The message schema has done its own during static initialisation.
void StartUp(std::optional<std::uint32_t> cert_key);

}  // namespace vrncli
