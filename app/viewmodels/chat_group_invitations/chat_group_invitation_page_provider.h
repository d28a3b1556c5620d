#pragma once

#include "app/api/chat_group/chat_group_repository.h"

#include <QHash>
#include <QString>
#include <optional>

namespace orvat {

inline const QString kIncomingChatGroupInvitations = QStringLiteral("incoming");
inline const QString kOutgoingChatGroupInvitations = QStringLiteral("outgoing");

// One page of the viewer's group invitations: `direction` "incoming" or
// "outgoing", after `cursor` (none: the first page).
struct ChatGroupInvitationPageKey
{
    std::optional<QString> cursor;
    QString direction;

    friend bool operator==(const ChatGroupInvitationPageKey &,
                           const ChatGroupInvitationPageKey &) = default;
};
inline size_t qHash(const ChatGroupInvitationPageKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.cursor.has_value(), key.cursor.value_or(QString()), key.direction);
}

// Received invitations are only those still waiting for an answer; sent ones
// are all of them. Reloads when a push says invitations changed (and for
// every session identity).
QCoro::Task<CursorPage<ChatGroupInvitationSummary>>
loadChatGroupInvitationPage(Ref ref, ChatGroupInvitationPageKey key);
inline const FutureProviderFamily<CursorPage<ChatGroupInvitationSummary>,
                                  ChatGroupInvitationPageKey>
    chatGroupInvitationPageProvider(loadChatGroupInvitationPage, AutoDispose);

} // namespace orvat
