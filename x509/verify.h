// Whether a certificate is trusted for client authentication and belongs to
// the gateway that presents it.
#pragma once

#include <openssl/x509.h>

#include <string>

#include "platform/error.h"
#include "vrncli/trust_pool.h"

namespace vrncli {

// Verifies cert at the current time against the anchors of roots, every one
// of which is trusted whether self-signed or not; no intermediates, no host
// name. Every certificate of the chain that names extended key usages must
// name client authentication (or any usage). cert is trusted when any anchor
// verifies it, whatever the order of roots. A failure carries the X.509
// verifier's own text.
vrn::Error VerifyForClientAuth(X509& cert, const TrustPool& roots);

// The last common name of the certificate's subject, in UTF-8; empty when
// there is none.
std::string SubjectCommonName(const X509& cert);

}  // namespace vrncli
