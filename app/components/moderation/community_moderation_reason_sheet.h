#pragma once

#include "app/models/community/community_moderation_reason.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// Empty texts take the defaults of the hide or refer wording.
struct CommunityModerationReasonSheetOptions
{
    bool hide = false;
    QString title;
    QString description;
    QString confirmLabel;
};

// Asks for the reason in a bottom sheet over `context`'s window: ten radio
// rows (none chosen at first) and a note that "other" requires. Nothing when
// dismissed.
QCoro::Task<std::optional<CommunityModerationReason>>
showCommunityModerationReason(QWidget *context, CommunityModerationReasonSheetOptions options = {});

} // namespace orvat
