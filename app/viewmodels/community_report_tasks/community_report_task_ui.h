#pragma once

#include "app/models/community/community_moderation_reason.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

enum class ReportTaskToast { plain, success, error };

// What the case page's state asks of its page: toasts and the reason sheet.
// Every call comes while the page is mounted.
class CommunityReportTaskUi
{
public:
    virtual ~CommunityReportTaskUi() = default;

    virtual void toast(const QString &text, ReportTaskToast kind) = 0;
    // The reason sheet in the wording of "hide" or of "refer"; nothing when
    // dismissed.
    virtual QCoro::Task<std::optional<CommunityModerationReason>> askReason(bool hide) = 0;
};

} // namespace orvat
