#pragma once

#include "app/models/im/im_connection_enums.h"
#include "app/models/im/im_user_presence.h"

#include <QHash>
#include <QString>
#include <optional>

namespace orvat {

// What the chat page's bar may name a conversation by, best first.
struct ConversationTitleSources
{
    bool isGroup = false;
    QString conversationId;
    std::optional<qint64> chatGroupId;
    QHash<QString, QString> friendRemarks;       // by the peer's IM user id
    QHash<QString, QString> groupRemarks;        // by IM group id
    QHash<QString, QString> groupTitleOverrides; // by provider key, then local key
    QString pageTitle;
};

// The friend's remark, the group's remark, the group's title override, the
// page's own title, else "群聊" or "私信".
QString conversationTitle(const ConversationTitleSources &sources);

// The line under a private chat's title: the peer's presence while connected,
// else what the connection is doing; empty when there is nothing to say.
QString conversationSubtitle(ImConnectionState connection, ImUserPresence presence);

} // namespace orvat
