// The DER form of an ECDSA signature (ECDSA-Sig-Value: a SEQUENCE of the
// INTEGERs r and s).
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace opensc {

// r and s are unsigned big-endian numbers of at most 126 bytes each; every
// INTEGER gets its minimal encoding.
std::string EncodeEcdsaSignature(std::string_view r, std::string_view s);

// The signature in pkcs15-crypt's raw output (r then s, 32 bytes each): every
// CR LF pair is first made a single LF, then exactly 64 bytes must remain
// ("Signature is wrong length: 65 != 64").
vrn::Result<std::string> SignatureFromRawOutput(std::string_view output);

}  // namespace opensc
