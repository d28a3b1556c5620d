/*
 * Turns a conversation into the row the chat list shows, and filters such rows by a query. Names,
 * remarks, avatars and overrides come from the lookup maps, with the conversation's own fields as
 * a fallback for most of them. Groups and single chats take separate branches, then share the
 * search text that filterChatRows reads.
 */
#include "messages_chat_rows.h"

#include "app/stores/friend/friend_conversation_remarks.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "conversation_time.h"
#include "messages_text.h"

#include <QTextBoundaryFinder>

namespace orvat {

namespace {

template <typename T> std::optional<T> valueIn(const QHash<QString, T> &map, const QString &key)
{
    // An absent key gives nullopt, which stays distinct from a stored empty value.
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace

QString MessagesChatRow::shownPreview() const
{
    return preview.isEmpty() ? QStringLiteral("暂无新消息") : preview;
}

QString MessagesChatRow::fallbackLetter() const
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("聊");
    // Cuts at a grapheme boundary, so an emoji or accented letter made of several UTF-16 units
    // stays whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1);
}

MessagesChatRow messagesChatRowOf(const ImConversation &conversation,
                                  const MessagesChatLookups &lookups, const QDateTime &now)
{
    MessagesChatRow row;
    row.key = conversation.key;
    // The lookups below use the trimmed id, while row.key keeps the conversation's key as it came.
    const QString target = conversation.key.targetId.trimmed();
    row.preview = conversation.lastMessagePreview.value_or(QString()).trimmed();
    row.mention = conversation.hasUnreadMention;
    row.time = formatConversationTime(conversation.updatedAt, now);
    row.unreadCount = conversation.unreadCount;
    row.pinned = conversation.pinned;

    if (row.isGroup()) {
        const auto profile = valueIn(lookups.groupProfiles, target);
        // The title and avatar overrides are keyed by this provider key, whereas profiles and
        // remarks are keyed by the target id itself.
        const QString providerKey = chatGroupProviderKey(target);
        const auto remark = valueIn(lookups.groupRemarks, target);
        const auto profileName = profile ? std::optional(profile->name) : std::nullopt;
        row.remark = firstNonEmpty({remark});
        row.title = firstNonEmpty({remark, valueIn(lookups.groupTitleOverrides, providerKey),
                                   profileName, conversation.title});
        // Leaves out the remark and the title override, so a group shown under a remark can still
        // be searched by its own name.
        row.name = firstNonEmpty({profileName, conversation.title});
        row.avatarUrl = firstNonEmpty({valueIn(lookups.groupAvatarOverrides, providerKey),
                                       profile ? std::optional(profile->avatarUrl) : std::nullopt});
        if (profile) {
            row.avatarMembers = profile->avatarMembers;
            row.groupProfileId = profile->id;
        }
        row.routeTitle = firstNonEmpty({remark, profileName});
        // Unlike the row's avatar, this one takes no local override but may fall back to the
        // conversation's picture.
        row.routeAvatarUrl = firstNonEmpty(
            {profile ? std::optional(profile->avatarUrl) : std::nullopt, conversation.avatarUrl});
    } else {
        const auto peer = valueIn(lookups.friendsByImId, target);
        const auto nickname = peer ? std::optional(peer->nickname) : std::nullopt;
        // A known friend's remark is found by a key made from both of its ids; without a friend
        // entry only the target id is left to look it up with.
        const auto remark = peer ? valueIn(lookups.friendRemarks,
                                           friendRemarkKey(peer->imUserId, peer->friendUserId))
                                 : valueIn(lookups.friendRemarks, target);
        row.remark = firstNonEmpty({remark});
        row.title = firstNonEmpty({remark, nickname, conversation.title});
        row.name = firstNonEmpty({nickname, conversation.title});
        row.avatarUrl = firstNonEmpty(
            {peer ? std::optional(peer->avatarUrl) : std::nullopt, conversation.avatarUrl});
        row.routeTitle = row.name;
        row.routeAvatarUrl = row.avatarUrl;
        row.peer = peer;
    }
    // Lower-cased once here so that filterChatRows needs only a plain contains, which means its
    // query must arrive lower-cased too. The conversation's own preview is used, so the
    // placeholder from shownPreview is never searched.
    row.searchText = (row.title + QLatin1Char(' ') + row.name + QLatin1Char(' ') +
                      conversation.lastMessagePreview.value_or(QString()))
                         .toLower();
    return row;
}

QList<MessagesChatRow> filterChatRows(const QList<MessagesChatRow> &rows, const QString &query)
{
    if (query.isEmpty())
        return rows;
    QList<MessagesChatRow> matching;
    for (const MessagesChatRow &row : rows) {
        if (row.searchText.contains(query))
            matching.append(row);
    }
    return matching;
}

} // namespace orvat
