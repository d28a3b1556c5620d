#pragma once

#include "framework/plugins/preferences.h"
#include "remote_legal_state.h"

namespace orvat {

// Sources whose cache is the preference `cacheKey` (a failed write is the
// LegalStateError "Legal cache write failed") and whose network is absent:
// fetching updates or documents fails at once with "Local restoration only".
// Callers that have a network replace the two fetchers.
RemoteLegalSources preferencesLegalCache(Preferences preferences, QString cacheKey);

} // namespace orvat
