#pragma once

#include "framework/json/json.h"

#include <QString>

namespace orvat {

// A consent event as remote legal caches keep them in "_events":
// {"legal_proof": proof, "scope", "accepted_at", "account_id" (absent until
// an account claims it)}. Valid when the scope is known, the account id is
// absent or text, and the proof is an accepted proof of `environment` with a
// lower-case UUID event id, a plain release id and exactly one privacy policy
// and one user agreement with plain revisions and lower-case digests.
bool isValidLegalConsentEvent(const OrderedJson &event, const QString &environment);

} // namespace orvat
