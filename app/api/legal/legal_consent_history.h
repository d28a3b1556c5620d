#pragma once

#include "framework/json/json.h"

namespace orvat {

// The consent history page the service sends ("data" of GET
// /api/v2/me/legal-consents), checked and returned as received:
// {"items": [record...] (at most 20), "next_cursor": "" or a decimal number
// without leading zero}; a record {"purpose"?, "accepted_at": text,
// "documents": [{"type": "privacy_policy"|"user_agreement", "revision": text,
// "sha256": text}...]}. Fails with a LegalFormatError: "Invalid consent
// history", "Invalid consent record" or "Invalid consent document" (a
// FormatException when it is no object at all).
OrderedJson decodeLegalConsentHistory(const nlohmann::json &data);

} // namespace orvat
