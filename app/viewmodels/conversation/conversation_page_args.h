#pragma once

#include "app/constants/routes/app_routes.h"
#include "app/models/im/im_conversation_key.h"
#include "app/session/session_state.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// Handed to the chat page by the flow that has just created a group: while
// it is fresh and names this account, session, group and IM group, the page
// trusts it instead of asking the service whether the group may be entered.
struct CreatedGroupConversationReceipt
{
    static constexpr qint64 kFreshSeconds = 120;

    QString userId;
    qint64 sessionGeneration = 0;
    qint64 chatGroupId = 0;
    QString imGroupId;
    QDateTime createdAt;

    bool matches(const SessionIdentity &identity, qint64 chatGroupId, const QString &imGroupId,
                 const QDateTime &now) const;
};

// What the conversation route gives the page.
struct ConversationPageArgs
{
    ImConversationKey conversation;
    // Group conversations only.
    std::optional<qint64> chatGroupId;
    // Trimmed; blank is none.
    std::optional<QString> title;
    std::optional<QString> avatarUrl;
    std::optional<GroupConversationReturnTarget> returnTo;
    std::optional<CreatedGroupConversationReceipt> createdGroupReceipt;

    // From the route's kind and id segments and its location ("group" gives a
    // group, anything else a private chat); the receipt counts for groups only.
    static ConversationPageArgs
    fromRoute(const QString &kind, const QString &conversationId, const QString &location,
              std::optional<CreatedGroupConversationReceipt> receipt = std::nullopt);
};

} // namespace orvat
