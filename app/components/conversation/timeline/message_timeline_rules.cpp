/*
 * Turns messages, reply references and attachment facts into the labels, grouping decisions,
 * marked text ranges and sizes that a chat timeline draws. The functions keep no state of their
 * own: the zone, the current time, the id sets and the lookups come in as arguments.
 * isContinuationMessage() asks shouldShowMessageTime(), so a time divider always ends a sender
 * group, and a change to the divider rule also moves the group borders.
 */
#include "message_timeline_rules.h"

#include <QUrl>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

constexpr qint64 kMicrosPerMinute = 60'000'000;
constexpr qint64 kGroupWindowMicros = 300'000'000;

// QDateTime holds whole milliseconds, so the result is always a multiple of 1000.
qint64 micros(const QDateTime &time)
{
    return time.toMSecsSinceEpoch() * 1000;
}

QString clock(const QTime &time)
{
    const int hour = time.hour();
    // A 12-hour clock has no hour 0: 00:05 reads "上午 12:05", 12:30 "下午 12:30" and 13:05 "下午 1:05".
    const int shown = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1 %2:%3")
        .arg(hour < 12 ? QStringLiteral("上午") : QStringLiteral("下午"))
        .arg(shown)
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace

QString groupMessageRoleLabel(GroupMessageRole role)
{
    switch (role) {
    case GroupMessageRole::owner:
        return QStringLiteral("群主");
    case GroupMessageRole::admin:
        return QStringLiteral("管理员");
    // Members share the final return with any value outside the enum.
    case GroupMessageRole::member:
        break;
    }
    return QStringLiteral("成员");
}

bool shouldShowMessageTime(const ImMessage *previous, const ImMessage &current,
                           const QTimeZone &zone)
{
    if (!previous)
        return true;
    if (previous->sentAt.toTimeZone(zone).date() != current.sentAt.toTimeZone(zone).date())
        return true;
    // The division drops the remainder, so 4 min 59.999 s counts as 4 and shows no divider. A
    // message dated before its predecessor on the same day gives a negative count and shows none
    // either.
    return (micros(current.sentAt) - micros(previous->sentAt)) / kMicrosPerMinute >= 5;
}

QString formatMessageTime(const QDateTime &time, const QDateTime &now, const QTimeZone &zone)
{
    // Both times are moved to the same zone before their dates are compared; otherwise a message
    // near midnight could get the wrong day.
    const QDateTime local = time.toTimeZone(zone);
    const QDate today = now.toTimeZone(zone).date();
    const QDate day = local.date();
    if (day == today)
        return clock(local.time());
    const QString monthDay = QStringLiteral("%1月%2日 ").arg(day.month()).arg(day.day());
    if (day.year() == today.year())
        return monthDay + clock(local.time());
    return QStringLiteral("%1年").arg(day.year()) + monthDay + clock(local.time());
}

bool isContinuationMessage(const ImMessage *previous, const ImMessage &current,
                           const QTimeZone &zone)
{
    if (!previous)
        return false;
    // A recalled or system message neither joins a group nor lets the next message join it.
    const auto standsAlone = [](const ImMessage &m) {
        return m.visibility == ImMessageVisibility::recalled || m.kind == ImMessageKind::system;
    };
    if (standsAlone(*previous) || standsAlone(current))
        return false;
    if (previous->conversationKey != current.conversationKey || previous->mine != current.mine)
        return false;
    const QString before = previous->senderImUserId.trimmed();
    const QString now = current.senderImUserId.trimmed();
    // For own messages a missing sender id on either side is accepted, because `mine` already
    // matches: "" and "u1" stay together, "u1" and "u2" do not. For others the id is the only
    // proof of the sender, so two empty ids never group.
    if (current.mine) {
        if (before != now && !before.isEmpty() && !now.isEmpty())
            return false;
    } else if (now.isEmpty() || before != now) {
        return false;
    }
    // A negative gap, from messages out of time order, starts a new group. A gap of exactly 300 s
    // passes the window but already gets a divider, so 299.999 s is the longest that still joins.
    const qint64 gap = micros(current.sentAt) - micros(previous->sentAt);
    return gap >= 0 && gap <= kGroupWindowMicros && !shouldShowMessageTime(previous, current, zone);
}

QString formatMessageBytes(std::optional<qint64> bytes)
{
    if (!bytes || *bytes < 0)
        return QStringLiteral("未知大小");
    if (*bytes < 1024)
        return QStringLiteral("%1 B").arg(*bytes);
    // MB is the largest unit, so 1073741824 bytes read "1024.0 MB".
    if (*bytes < 1048576)
        return QStringLiteral("%1 KB").arg(double(*bytes) / 1024, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(double(*bytes) / 1048576, 0, 'f', 1);
}

QString formatVoiceDuration(qint64 milliseconds)
{
    // Part seconds are dropped and minutes are not split into hours: 59999 ms reads "0:59" and
    // 3600000 ms "60:00".
    const qint64 seconds = std::max<qint64>(0, milliseconds) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString ReplyQuoteView::text() const
{
    switch (kind) {
    case Kind::recalled:
        return QStringLiteral("原消息已撤回");
    case Kind::unavailable:
        return QStringLiteral("原消息暂不可用");
    case Kind::quoted:
        break;
    }
    return preview;
}

ReplyQuoteView
replyQuoteView(const ImReplyReference &reply, const QSet<QString> &recalledIds,
               const QSet<QString> &presentIds,
               const std::function<QString(const QString &, const QString &)> &resolvedName,
               const std::function<std::optional<GroupMessageRole>(const QString &)> &roleOf)
{
    ReplyQuoteView view;
    const QString id = reply.providerMessageId.trimmed();
    // Recall is tested before presence, so an id found in both sets reads as recalled. The lookups
    // use the trimmed id, so the sets have to hold trimmed ids too.
    if (!id.isEmpty() && recalledIds.contains(id)) {
        view.kind = ReplyQuoteView::Kind::recalled;
        return view;
    }
    // The view starts as unavailable, which is the answer for a blank id or a message that is not
    // present.
    if (id.isEmpty() || !presentIds.contains(id))
        return view;
    view.kind = ReplyQuoteView::Kind::quoted;
    const QString imId = reply.senderImUserId.trimmed();
    const QString given = reply.senderName ? reply.senderName->trimmed() : QString();
    const QString fallback = given.isEmpty() ? imId : given;
    // The name falls back in steps: the resolved name, the name sent with the reply, then the IM
    // user id. A blank answer from the lookup is replaced as well.
    view.senderName = resolvedName ? resolvedName(imId, fallback) : fallback;
    if (view.senderName.trimmed().isEmpty())
        view.senderName = fallback;
    const QString preview = reply.preview.trimmed();
    view.preview = preview.isEmpty() ? QStringLiteral("[消息]") : preview;
    if (roleOf) {
        const auto role = roleOf(imId);
        // Plain members get no badge; only the other roles are worth marking in a quote.
        if (role && *role != GroupMessageRole::member)
            view.badge = role;
    }
    return view;
}

MessageTextRuns messageTextRuns(const ImMessage &message)
{
    MessageTextRuns runs;
    const qsizetype length = message.text.size();
    QList<ImMentionEntity> mentions;
    for (const ImMentionEntity &mention : message.mentions) {
        // The range is checked against the text before the casts to int below.
        if (mention.length >= 2 && mention.offset >= 0 && mention.offset + mention.length <= length)
            mentions.append(mention);
    }
    // The sort is stable so that of two mentions with the same offset the one listed first in the
    // message wins.
    std::stable_sort(mentions.begin(), mentions.end(),
                     [](const auto &a, const auto &b) { return a.offset < b.offset; });
    for (const ImMentionEntity &mention : mentions) {
        const int start = int(mention.offset);
        // Kept ranges are sorted and disjoint, so comparing with the last one is enough. Of [0,4),
        // [2,6) and [4,7) the first and third stay, since an end is exclusive.
        if (!runs.mentions.isEmpty() && start < runs.mentions.last().end)
            continue;
        runs.mentions.append({start, int(mention.offset + mention.length)});
    }
    if (message.kind != ImMessageKind::text)
        return runs;
    for (const ChatMessageLink &link : parseChatMessageLinks(message.text)) {
        const bool overlaps =
            std::any_of(runs.mentions.cbegin(), runs.mentions.cend(), [&](const auto &range) {
                // Half-open ranges that only touch do not overlap: a link [5,20) before a mention
                // [20,23) is kept.
                return link.start < range.end && range.start < link.end;
            });
        if (!overlaps)
            runs.links.append(link);
    }
    return runs;
}

QSize imageBubbleSize(const std::optional<ImImageContent> &image)
{
    double ratio = 0.82;
    // The clamp keeps extreme pictures usable: 100 x 1000 becomes ratio 0.62 and 180 x 290, 3000 x
    // 1000 becomes 1.45 and 220 x 152. Without a usable size the bubble is 220 x 268.
    if (image && image->width && image->height && *image->width > 0 && *image->height > 0)
        ratio = std::clamp(double(*image->width) / double(*image->height), 0.62, 1.45);
    const int width = ratio < 0.8 ? 180 : 220;
    return {width, int(std::lround(width / ratio))};
}

int bubbleMaxWidth(int available, bool ownText)
{
    // With 300 px available an own text gets 220 and other bubbles 240, cut from 252. The floor of
    // 148 holds even when less is available.
    return std::clamp(available - (ownText ? 80 : 48), 148, 240);
}

bool isLoadableImageUrl(const QString &url)
{
    // StrictMode rejects a malformed address, where the tolerant mode would try to repair it.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty() && parsed.userInfo().isEmpty();
}

} // namespace orvat
