// The certificate-command key that this build was configured with (the CMake
// cache variable VRNCLI_CERT_MAGIC), for the program's main file alone: only
// the program target gets the definition, and only start-up hands the value
// on, to the client. No key when the build was configured without one.
#pragma once

#include <cstdint>
#include <optional>

#include "vrnconfig/vrnusb/cert_key.h"

namespace vrncli {

#ifdef VRNCLI_CERT_MAGIC
constexpr std::optional<std::uint32_t> kBuildCertKey = vrnusb::ParseCertKey(VRNCLI_CERT_MAGIC);
static_assert(
    kBuildCertKey.has_value(),
    "VRNCLI_CERT_MAGIC must be an unsigned 32-bit number, decimal or hexadecimal after 0x");
#else
constexpr std::optional<std::uint32_t> kBuildCertKey = std::nullopt;
#endif

}  // namespace vrncli
