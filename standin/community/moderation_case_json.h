#pragma once

#include "framework/json/json.h"
#include "content_moderation_cases.h"

namespace orvat::standin {

// A moderation case as the service writes it, to its author (who never
// decides it) and to the managers of its community alike.
OrderedJson moderationCaseJson(const ModerationCaseRecord &c, bool canSubmit);

} // namespace orvat::standin
