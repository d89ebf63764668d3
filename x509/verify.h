// Whether a certificate is trusted for client authentication and belongs to
// the gateway that presents it.
#pragma once

#include <openssl/x509.h>

#include "platform/error.h"
#include "x509/trust_pool.h"

namespace x509 {

// Verifies cert at the current time against the anchors of roots, every one
// of which is trusted whether self-signed or not; no intermediates, no host
// name. Every certificate of the chain that names extended key usages must
// name client authentication (or any usage). cert is trusted when any anchor
// verifies it, whatever the order of roots. A failure carries the X.509
// verifier's own text.
vrn::Error VerifyForClientAuth(X509& cert, const TrustPool& roots);

}  // namespace x509
