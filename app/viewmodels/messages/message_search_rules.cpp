/*
 * Holds the rules of the message history search: which messages a filter or keyword keeps, how a
 * result reads, and how results are merged and grouped. The functions keep no state between calls.
 * Keyword tests run on the joined searchable text, while match positions refer to whatever text
 * the caller passes in.
 */
#include "message_search_rules.h"

#include <QHash>
#include <algorithm>

namespace orvat {

QString messageSearchFilterLabel(MessageSearchFilter filter)
{
    switch (filter) {
    case MessageSearchFilter::all:
        return QStringLiteral("全部");
    case MessageSearchFilter::image:
        return QStringLiteral("图片");
    case MessageSearchFilter::file:
        return QStringLiteral("文件");
    }
    return {};
}

bool matchesMessageSearchFilter(const ImMessage &message, MessageSearchFilter filter)
{
    switch (filter) {
    case MessageSearchFilter::all:
        return true;
    case MessageSearchFilter::image:
        // The image is tested before its URL is read, so an image message that carries no image
        // data is left out.
        return message.kind == ImMessageKind::image && message.image &&
               !message.image->displayUrl().isEmpty();
    case MessageSearchFilter::file:
        return message.kind == ImMessageKind::file;
    }
    return false;
}

QString messageSearchableText(const ImMessage &message)
{
    // Looks at the file data and not at the kind, so any message that carries a named file can be
    // found by that name.
    const QString fileName = message.file ? message.file->name.trimmed() : QString();
    if (fileName.isEmpty())
        return message.text;
    // The space keeps a keyword from matching across the join: text "ab" and file "cd" do not
    // match "bc".
    return message.text + QLatin1Char(' ') + fileName;
}

QString messageSearchPreview(const ImMessage &message)
{
    switch (message.kind) {
    case ImMessageKind::file:
        return message.file ? message.file->name : QStringLiteral("文件");
    case ImMessageKind::image:
        return QStringLiteral("图片消息");
    case ImMessageKind::voice:
        return QStringLiteral("语音消息");
    default:
        return message.text;
    }
}

QString messageSearchTimeLabel(const QDateTime &sentAt, const QDateTime &now, const QTimeZone &zone)
{
    if (!sentAt.isValid())
        return {};
    const QDateTime local = sentAt.toTimeZone(zone);
    // Calendar days, not elapsed hours: a day that loses an hour to daylight
    // saving is still a whole day back.
    const qint64 days = local.date().daysTo(now.toTimeZone(zone).date());
    const QString clock = local.toString(QStringLiteral("HH:mm"));
    if (days == 0)
        return clock;
    if (days == 1)
        return QStringLiteral("昨天 ") + clock;
    if (days == 2)
        return QStringLiteral("前天 ") + clock;
    return local.toString(QStringLiteral("MM-dd HH:mm"));
}

QList<MessageSearchMatch> messageSearchMatches(const QString &text, const QString &keyword)
{
    QList<MessageSearchMatch> matches;
    // An empty keyword is found at every position and would never move `from` forward, so the loop
    // below would not end.
    if (keyword.isEmpty())
        return matches;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(keyword, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        matches.append({at, keyword.size()});
        // Steps over the whole match: "aa" in "aaaa" gives starts 0 and 2, not 1.
        from = at + keyword.size();
    }
    return matches;
}

bool messageMatchesKeyword(const ImMessage &message, const QString &keyword)
{
    return messageSearchableText(message).contains(keyword, Qt::CaseInsensitive);
}

QList<MessageSearchDay> groupMessagesByDay(const QList<ImMessagePtr> &messages,
                                           const QTimeZone &zone)
{
    QList<MessageSearchDay> days;
    // Holds places in `days` rather than pointers, since appending a day may move the list's
    // storage while its index stays right.
    QHash<QString, qsizetype> indexOf;
    for (const ImMessagePtr &message : messages) {
        const QString date =
            message->sentAt.toTimeZone(zone).date().toString(QStringLiteral("yyyy-MM-dd"));
        auto found = indexOf.constFind(date);
        if (found == indexOf.constEnd()) {
            // The size is read before the append, so it is the index the new day is about to take.
            found = indexOf.insert(date, days.size());
            days.append({date, {}});
        }
        days[*found].messages.append(message);
    }
    return days;
}

QList<ImMessagePtr> mergeSearchHistory(const QList<ImMessagePtr> &loaded,
                                       const QList<ImMessagePtr> &page,
                                       const ImConversationKey &conversation)
{
    QList<ImMessagePtr> merged;
    QHash<QString, qsizetype> byId;
    auto put = [&](const ImMessagePtr &message) {
        const QString id = message->providerMessageId;
        // Messages without an id cannot be told apart by it; indexing them would fold them all
        // into one.
        if (id.isEmpty()) {
            merged.append(message);
            return;
        }
        const auto found = byId.constFind(id);
        if (found != byId.constEnd()) {
            // The newer copy takes the old one's place, so the index stays valid; the final sort
            // settles the order should its time differ.
            merged[*found] = message;
            return;
        }
        byId.insert(id, merged.size());
        merged.append(message);
    };
    // Loaded messages go in first so that the page's copy wins for a shared id. They are read
    // unchecked and must not be null, whereas null entries of the page are skipped.
    for (const ImMessagePtr &message : loaded)
        put(message);
    const QString key = conversation.value();
    for (const ImMessagePtr &message : page) {
        if (message && message->conversationKey.value() == key)
            put(message);
    }
    // With a (10:00) and b (09:00) loaded and a page of b (09:00) and c (11:00), the result is c,
    // a, then the page's b.
    std::stable_sort(
        merged.begin(), merged.end(),
        [](const ImMessagePtr &a, const ImMessagePtr &b) { return a->sentAt > b->sentAt; });
    return merged;
}

} // namespace orvat
