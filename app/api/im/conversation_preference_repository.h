#pragma once

#include "app/models/feed/cursor_page.h"
#include "conversation_preference_snapshot.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The conversation preferences saved on the service, one page at a time;
// callers do the paging.
class ConversationPreferenceRepository
{
public:
    virtual ~ConversationPreferenceRepository() = default;

    // A cursor given must be a positive decimal ("^[1-9][0-9]*$"), else an
    // ArgumentError on "cursor" ("必须为正整数") is thrown at once, before any
    // request. A page that breaks any rule is refused as a whole (ApiException).
    virtual QCoro::Task<CursorPage<ConversationPreferenceSnapshot>>
    fetch(std::optional<QString> cursor, ConversationPreferenceType type) = 0;
};

} // namespace orvat
