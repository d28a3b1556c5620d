#pragma once

#include "app/models/chat_group/chat_group_summary.h"
#include "app/models/friend/friend_summary.h"
#include "app/models/im/im_conversation.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace orvat {

// What a conversation row is named and drawn from besides the conversation.
struct MessagesChatLookups
{
    // Friends by trimmed IM user id (those without one left out).
    QHash<QString, FriendSummary> friendsByImId;
    // Group profiles by trimmed IM group id.
    QHash<QString, ChatGroupSummary> groupProfiles;
    // Keyed like the override stores ("provider:" + IM group id).
    QHash<QString, QString> groupTitleOverrides;
    QHash<QString, QString> groupAvatarOverrides;
    // By IM group id.
    QHash<QString, QString> groupRemarks;
    // By friend remark key.
    QHash<QString, QString> friendRemarks;
};

// One conversation as its row shows it.
struct MessagesChatRow
{
    ImConversationKey key;
    QString title;
    // The user's own remark on the conversation, trimmed, possibly empty.
    QString remark;
    // The name behind the title (the friend's or group's own), for search.
    QString name;
    // The trimmed last message, possibly empty.
    QString preview;
    bool mention = false;
    QString time;
    qint64 unreadCount = 0;
    bool pinned = false;
    QString avatarUrl;
    QList<ChatGroupAvatarMember> avatarMembers;
    // Lower-cased title, name and raw preview: what a search looks in.
    QString searchText;

    bool isGroup() const { return key.kind == ImConversationKind::group; }
    // "暂无新消息" when there is no preview.
    QString shownPreview() const;
    // The letter a row without a picture shows: the title's first character,
    // else "聊".
    QString fallbackLetter() const;
    // The navigation title and avatar of the conversation route.
    QString routeTitle;
    QString routeAvatarUrl;
    // A private chat's friend, when it is one.
    std::optional<FriendSummary> peer;
    std::optional<qint64> groupProfileId;
};

MessagesChatRow messagesChatRowOf(const ImConversation &conversation,
                                  const MessagesChatLookups &lookups, const QDateTime &now);

// Rows whose search text holds `query` (already normalised); all for an
// empty query.
QList<MessagesChatRow> filterChatRows(const QList<MessagesChatRow> &rows, const QString &query);

} // namespace orvat
