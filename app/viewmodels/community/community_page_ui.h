#pragma once

#include "app/models/community/community_moderation_reason.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

enum class CommunityPageToast { plain, success, error };

// What the community page's state asks of its page: toasts, the questions
// and sheets it shows, the pages it opens and the share sheet. Every call
// comes while the page is mounted; the state never touches a widget itself.
class CommunityPageUi
{
public:
    virtual ~CommunityPageUi() = default;

    virtual void toast(const QString &text, CommunityPageToast kind) = 0;
    // A destructive question with "取消" and "删除": true only for "删除".
    virtual QCoro::Task<bool> confirmDelete(QString title, QString message) = 0;
    // The reason sheet of a hold; nothing when dismissed.
    virtual QCoro::Task<std::optional<CommunityModerationReason>> askHoldReason() = 0;
    // Pushes the report page for the target; true when a report was filed.
    virtual QCoro::Task<bool> openReport(QString targetType, qint64 targetId, QString title) = 0;
    // Pushes a route location; resolves once the user came back from it.
    virtual QCoro::Task<> pushAndWait(QString location) = 0;
    // Back: pops, or goes to "/home" when nothing is below.
    virtual void leave() = 0;
    // The share sheet for a target ("community", "post").
    virtual void share(QString targetType, qint64 targetId) = 0;
};

} // namespace orvat
