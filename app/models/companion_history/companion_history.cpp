/*
 * Turns history answers into rows and details, decides whether a segment can be appealed, and maps
 * status codes to display labels. CompanionServiceHistory decodes the row after its status has
 * been exchanged for the segment's own where there is one. The detail wraps that row and reads its
 * extra fields from the untouched object, and the appeal checks then work on the decoded row.
 */
#include "companion_history.h"

#include "app/models/companion/companion_json.h"

#include <QHash>

namespace orvat {

CompanionServiceHistory companionHistoryRecord(const Json &object)
{
    const QString segment = companionTextAt(object, "segment_status");
    // The object test guards the assignment below, since nlohmann's operator[] with a key throws
    // on an array or a number; such input goes to the row decoder as it came.
    if (segment.isEmpty() || !object.is_object())
        return CompanionServiceHistory::fromJson(object);
    // Works on a copy because the input is const: `status` "completed" with `segment_status`
    // "replaced" decodes as "replaced", and the other keys stay the same.
    Json row = object;
    row["status"] = segment.toStdString();
    return CompanionServiceHistory::fromJson(row);
}

bool companionHistoryAppealIsOpen(const QString &status)
{
    return status == QLatin1String("open") || status == QLatin1String("review_pending");
}

bool CompanionHistoryDetail::hasOpenAppeal() const
{
    for (const CompanionServiceAppeal &appeal : row.appeals) {
        if (companionHistoryAppealIsOpen(appeal.status))
            return true;
    }
    return false;
}

bool CompanionHistoryDetail::canAppeal() const
{
    return row.can(QStringLiteral("appeal")) && !hasOpenAppeal();
}

CompanionHistoryDetail CompanionHistoryDetail::fromJson(const Json &object)
{
    CompanionHistoryDetail detail;
    detail.row = companionHistoryRecord(object);
    detail.serviceStartedAt = companionDateAt(object, "service_started_at");
    detail.serviceEndedAt = companionDateAt(object, "service_ended_at");
    detail.locationName = companionTextAt(object, "location_name");
    return detail;
}

QString companionHistoryStatus(const QString &status)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("held"), QStringLiteral("候选占位")},
        {QStringLiteral("booked"), QStringLiteral("预约已生效")},
        {QStringLiteral("awaiting_payment"), QStringLiteral("等待用户付款")},
        {QStringLiteral("in_service"), QStringLiteral("服务中")},
        {QStringLiteral("awaiting_completion"), QStringLiteral("服务结束，待确认")},
        {QStringLiteral("completed"), QStringLiteral("服务已完成")},
        {QStringLiteral("closed"), QStringLiteral("订单已关闭")},
        {QStringLiteral("replaced"), QStringLiteral("本段已被替换")},
        {QStringLiteral("expired"), QStringLiteral("占位已过期")},
        {QStringLiteral("cancelled"), QStringLiteral("已取消")},
        {QStringLiteral("withdrawn"), QStringLiteral("已放弃抢占")},
        {QStringLiteral("rejected"), QStringLiteral("用户未选择")},
        {QStringLiteral("previous_rejection"), QStringLiteral("未承接服务")},
    };
    // The lookup is exact and the keys are lower case, so "BOOKED" would get the fallback label,
    // not the one for "booked".
    return labels.value(status, QStringLiteral("服务记录"));
}

QString companionHistoryAppealStatus(const QString &status)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("open"), QStringLiteral("待处理")},
        {QStringLiteral("review_pending"), QStringLiteral("审核中")},
        {QStringLiteral("resolved"), QStringLiteral("已处理")},
        {QStringLiteral("closed"), QStringLiteral("已关闭")},
    };
    return labels.value(status, QStringLiteral("处理中"));
}

} // namespace orvat
