#include "community_moderation_reason_sheet.h"

#include <stdexcept>

namespace orvat {

QCoro::Task<std::optional<CommunityModerationReason>>
showCommunityModerationReason(QWidget *context, CommunityModerationReasonSheetOptions options)
{
    Q_UNUSED(context);
    Q_UNUSED(options);
    throw std::logic_error("not yet");
    co_return std::nullopt;
}

} // namespace orvat
