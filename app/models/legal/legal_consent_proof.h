#pragma once

#include "framework/json/json.h"
#include "legal_release_binding.h"

namespace orvat {

// The proof that the user consented to `release` under `eventId`:
// {"event_id", "release_id", "environment", "accepted": true,
//  "documents": [{"type", "revision", "sha256"}, ...]} in document order.
OrderedJson legalConsentProof(const LegalReleaseBinding &release, const QString &eventId);

} // namespace orvat
