/*
 * Decides how a notification's event is marked: the status pill, its colour, and the words to
 * stress in the summary. A table keyed by event type supplies these, and the other functions build
 * on that lookup. The visual takes the pill's colour when there is one, and the emphasis terms are
 * the table's words plus the actor's name. The last function cuts a text into stressed and plain
 * runs by those terms; joined in order, the runs give the text back unchanged.
 */
#include "notification_presentation.h"

#include <initializer_list>

namespace orvat {

namespace {

struct EventRow
{
    // Events listed together share one pill and one set of terms.
    std::initializer_list<const char16_t *> events;
    const char16_t *label;
    QRgb color;
    // Words as they occur in the summary, which may differ from the pill: a rejected report is
    // labelled "未采纳" but stresses "未被采纳". An empty list leaves only the actor's name to stress.
    std::initializer_list<const char16_t *> terms;
};

constexpr QRgb kGreen = 0xFF1E5E44;
constexpr QRgb kAmber = 0xFFD97706;
constexpr QRgb kRed = 0xFFEF4444;
constexpr QRgb kTeal = 0xFF2C8FA3;
constexpr QRgb kGrey = 0xFF6C726E;

const EventRow kEvents[] = {
    {{u"moderation.creator_application.approved"}, u"已通过", kGreen, {u"已通过"}},
    {{u"moderation.creator_application.rejected"}, u"未通过", kAmber, {u"未通过"}},
    {{u"moderation.report.accepted"}, u"已处理", kGreen, {u"已处理"}},
    {{u"moderation.report.rejected"}, u"未采纳", kAmber, {u"未被采纳"}},
    {{u"moderation.content.disposed.restore"}, u"已恢复", kGreen, {u"已恢复"}},
    {{u"moderation.penalty.lifted"}, u"已解除", kGreen, {u"已解除"}},
    {{u"moderation.content.disposed.offline"}, u"已下架", kRed, {u"已下线"}},
    {{u"moderation.content.disposed.delete"}, u"已删除", kRed, {u"已被删除"}},
    {{u"moderation.content.disposed.reject"}, u"未通过", kRed, {u"未通过"}},
    {{u"moderation.content.disposed.disable"}, u"已停用", kRed, {u"已被停用"}},
    {{u"moderation.penalty.applied"}, u"账号受限", kRed, {}},
    {{u"security.new_device.login", u"security.password.changed", u"security.provider.bound"},
     u"安全提醒",
     kAmber,
     {u"非本人", u"密码已修改"}},
    {{u"creator.manager.invited"}, u"管理邀请", kTeal, {}},
    {{u"creator.manager.accepted"}, u"已接受", kGreen, {u"已接受"}},
    {{u"creator.manager.declined"}, u"已拒绝", kGrey, {u"已拒绝"}},
    {{u"creator.manager.removed"}, u"已移除", kAmber, {u"已移除"}},
    {{u"creator.manager.exited"}, u"已退出", kGrey, {u"已退出"}},
    {{u"community.moderation.pending"}, u"待处理", kAmber, {u"待处理"}},
    {{u"community.moderation.result"}, u"复核结果", kTeal, {}},
    {{u"feedback.decided"}, u"处理结果", kTeal, {u"已完成处理", u"已结束处理"}},
    {{u"creator.level.changed"}, u"等级调整", kTeal, {}},
    {{u"activity.schedule_changed"}, u"时间变更", kAmber, {}},
    {{u"activity.canceled"}, u"已取消", kAmber, {}},
    {{u"activity.starting_soon", u"activity.ending_soon"}, u"活动提醒", kAmber, {}},
};

} // namespace

NotificationPresentation NotificationPresentation::forItem(const NotificationItem &item)
{
    if (item.eventType) {
        for (const EventRow &row : kEvents) {
            for (const char16_t *event : row.events) {
                // Compared exactly as received, without the trimming that fromType() does.
                if (*item.eventType != QStringView(event))
                    continue;
                NotificationPresentation out{
                    QString::fromUtf16(row.label), QColor::fromRgba(row.color), {}};
                for (const char16_t *term : row.terms)
                    out.highlightTerms.append(QString::fromUtf16(term));
                return out;
            }
        }
    }
    // The missing label is what tells callers there is no pill; the grey only fills the colour
    // field.
    return {std::nullopt, QColor::fromRgba(kGrey), {}};
}

LocalNotificationVisual NotificationPresentation::visualFor(const NotificationItem &item)
{
    // A present event type is used even if the table of visuals does not know it; the result is
    // then the general visual, with no second try by the plain type.
    LocalNotificationVisual visual =
        LocalNotificationVisual::fromType(item.eventType ? *item.eventType : item.type);
    const NotificationPresentation presentation = forItem(item);
    // Example: "activity.canceled" keeps the activity pictogram and label, but its foreground
    // 0xFFA62E6B becomes the amber 0xFFD97706, and the background the same amber at a tenth of
    // full opacity.
    if (presentation.statusLabel) {
        visual.foreground = presentation.statusColor;
        visual.background = presentation.statusColor;
        visual.background.setAlphaF(0.1f);
    }
    return visual;
}

QStringList notificationEmphasisTerms(const NotificationItem &item)
{
    QStringList terms = NotificationPresentation::forItem(item).highlightTerms;
    if (item.actorName) {
        const QString actor = item.actorName->trimmed();
        // A blank name adds no term, as it could mark nothing of use.
        if (!actor.isEmpty())
            terms.append(actor);
    }
    return terms;
}

// Example: "xabcab" with the terms "ab" and "abc". Both start at 1 and the longer wins, giving
// plain "x" and stressed "abc"; from 4 on only "ab" is found, giving stressed "ab", and the end is
// reached.
QList<NotificationTextRun> notificationTextRuns(const QString &text, const QStringList &terms)
{
    QList<NotificationTextRun> runs;
    qsizetype position = 0;
    while (position < text.size()) {
        qsizetype bestAt = -1;
        qsizetype bestLength = 0;
        for (const QString &term : terms) {
            // An empty term would be found at the current position with length 0, and if chosen
            // would keep the loop from advancing.
            if (term.isEmpty())
                continue;
            // Searches from the current position, so stressed runs never overlap; the match is
            // case-sensitive.
            const qsizetype at = text.indexOf(term, position);
            if (at < 0)
                continue;
            if (bestAt < 0 || at < bestAt || (at == bestAt && term.size() > bestLength)) {
                bestAt = at;
                bestLength = term.size();
            }
        }
        if (bestAt < 0)
            break;
        // Adds no empty plain run when a term starts right at the position.
        if (bestAt > position)
            runs.append({text.mid(position, bestAt - position), false});
        runs.append({text.mid(bestAt, bestLength), true});
        position = bestAt + bestLength;
    }
    // The rest after the last term, or the whole text if no term occurs; an empty text gives no
    // runs.
    if (position < text.size())
        runs.append({text.mid(position), false});
    return runs;
}

} // namespace orvat
