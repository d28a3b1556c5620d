#pragma once

#include "app/models/im/im_message.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace orvat {

// What the history search lists: everything with a keyword, only pictures,
// or only files.
enum class MessageSearchFilter { all, image, file };

// "全部", "图片", "文件".
QString messageSearchFilterLabel(MessageSearchFilter filter);

// An image with a picture to show, or any file message.
bool matchesMessageSearchFilter(const ImMessage &message, MessageSearchFilter filter);

// The text a keyword is looked for in: the message text, then a space and the
// trimmed file name when there is one.
QString messageSearchableText(const ImMessage &message);

// What a result row shows of a message: the file name ("文件" without a
// file), "图片消息", "语音消息", else the text.
QString messageSearchPreview(const ImMessage &message);

// A result's time in `zone`, by calendar days before today: "HH:mm" today,
// "昨天 HH:mm", "前天 HH:mm", else (older, or later than today) "MM-dd HH:mm".
QString messageSearchTimeLabel(const QDateTime &sentAt, const QDateTime &now,
                               const QTimeZone &zone = QTimeZone::systemTimeZone());

// One stretch of `text` where the keyword occurs.
struct MessageSearchMatch
{
    qsizetype start = 0;
    qsizetype length = 0;

    friend bool operator==(const MessageSearchMatch &, const MessageSearchMatch &) = default;
};

// Where `keyword` occurs in `text`, ignoring case, left to right without
// overlaps. Positions are found in `text` itself: a lower-cased copy may be
// longer than the original ("İ" lowers to two units) and would shift them.
QList<MessageSearchMatch> messageSearchMatches(const QString &text, const QString &keyword);

// Whether `keyword` occurs in the searchable text of `message`, ignoring case.
bool messageMatchesKeyword(const ImMessage &message, const QString &keyword);

// The messages of one calendar day in `zone` ("yyyy-MM-dd"), in list order.
struct MessageSearchDay
{
    QString date;
    QList<ImMessagePtr> messages;
};

// `messages` grouped by their day, days in order of first appearance.
QList<MessageSearchDay> groupMessagesByDay(const QList<ImMessagePtr> &messages,
                                           const QTimeZone &zone = QTimeZone::systemTimeZone());

// `loaded` with `page` merged in: only the page's messages of `conversation`;
// a message whose id is already there replaces it; messages without an id are
// all kept. Sorted newest first (equal times keep their order).
QList<ImMessagePtr> mergeSearchHistory(const QList<ImMessagePtr> &loaded,
                                       const QList<ImMessagePtr> &page,
                                       const ImConversationKey &conversation);

} // namespace orvat
