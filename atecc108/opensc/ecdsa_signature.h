// The DER form of an ECDSA signature (ECDSA-Sig-Value: a SEQUENCE of the
// INTEGERs r and s).
#pragma once

#include <string>
#include <string_view>

namespace opensc {

// r and s are unsigned big-endian numbers of at most 126 bytes each; every
// INTEGER gets its minimal encoding.
std::string EncodeEcdsaSignature(std::string_view r, std::string_view s);

}  // namespace opensc
