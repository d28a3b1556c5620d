#pragma once

#include "app/models/chat_group/group_message_user_profile.h"
#include "app/models/im/im_message.h"
#include "app/utils/chat_message_links.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace orvat {

// "群主", "管理员" or "成员".
QString groupMessageRoleLabel(GroupMessageRole role);

// Whether a time divider goes above `current`: always for the first message,
// when the calendar day in `zone` differs (the zone the labels are shown in,
// so 23:59 and 00:01 local never share a day), or when at least 5 whole
// minutes passed.
bool shouldShowMessageTime(const ImMessage *previous, const ImMessage &current,
                           const QTimeZone &zone = QTimeZone::systemTimeZone());

// "上午 9:05" today, "3月7日 下午 12:30" this year, "2025年3月7日 上午 9:05" before.
QString formatMessageTime(const QDateTime &time, const QDateTime &now,
                          const QTimeZone &zone = QTimeZone::systemTimeZone());

// Whether `current` continues the sender group of `previous` (no avatar or
// name repeated above it, the tighter gap between them).
bool isContinuationMessage(const ImMessage *previous, const ImMessage &current,
                           const QTimeZone &zone = QTimeZone::systemTimeZone());

// "n B", "1.5 KB", "2.0 MB", or "未知大小" without a size.
QString formatMessageBytes(std::optional<qint64> bytes);

// "m:ss" of a duration in milliseconds; negative reads as 0.
QString formatVoiceDuration(qint64 milliseconds);

// What a reply quote shows.
struct ReplyQuoteView
{
    enum class Kind { recalled, unavailable, quoted };
    Kind kind = Kind::unavailable;
    QString senderName; // quoted only
    QString preview;    // quoted only; "[消息]" when the reply has none
    std::optional<GroupMessageRole> badge;

    // "原消息已撤回", "原消息暂不可用", or the preview.
    QString text() const;
    bool isTappable() const { return kind == Kind::quoted; }
};

// `resolvedName` gives the app-wide name for an IM user id (or the name it is
// handed when there is none).
ReplyQuoteView replyQuoteView(
    const ImReplyReference &reply, const QSet<QString> &recalledIds,
    const QSet<QString> &presentIds,
    const std::function<QString(const QString &imUserId, const QString &fallback)> &resolvedName,
    const std::function<std::optional<GroupMessageRole>(const QString &imUserId)> &roleOf = {});

// The marked ranges of a message text: mentions (at least 2 long, inside the
// text, the first of overlapping ones) and, for text messages, web links that
// overlap no mention. Offsets in UTF-16 code units.
struct MessageTextRuns
{
    struct Range
    {
        int start = 0;
        int end = 0;
        bool operator==(const Range &) const = default;
    };
    QList<Range> mentions;
    QList<ChatMessageLink> links;
};
MessageTextRuns messageTextRuns(const ImMessage &message);

// The image bubble: ratio width/height clamped to 0.62..1.45 (0.82 unknown),
// 180 wide below 0.8, else 220.
QSize imageBubbleSize(const std::optional<ImImageContent> &image);

// The widest a bubble may be in `available` px.
int bubbleMaxWidth(int available, bool ownText);

// An image address the timeline may load: http(s), with a host, no user info.
bool isLoadableImageUrl(const QString &url);

} // namespace orvat
