#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// Where an invited user was picked from; the wire text is its apiValue.
enum class ChatGroupInvitationSourceType { friendList, managedGroup };

QString apiValueOf(ChatGroupInvitationSourceType type); // "friend", "managed_group"
// "friend" or "managed_group"; anything else (null too) gives nothing.
std::optional<ChatGroupInvitationSourceType> tryParseInvitationSourceType(const Json &value);

// One user invited into a group being created or joined.
struct ChatGroupInvitee
{
    qint64 userId = 0;
    ChatGroupInvitationSourceType sourceType = ChatGroupInvitationSourceType::friendList;
    // The managed group the user was picked from.
    std::optional<qint64> sourceChatGroupId;

    // A friend, picked without a source group.
    static ChatGroupInvitee fromFriend(qint64 userId);
    // An object with `user_id` and `source_type` (and, for a managed group,
    // `source_chat_group_id`) read leniently; nothing unless it is valid.
    static std::optional<ChatGroupInvitee> tryParse(const Json &value);

    // A positive user; a friend without source group, or a managed-group
    // pick with a positive source group.
    bool isValid() const;
    // `user_id`, `source_type` and, for a managed group, `source_chat_group_id`.
    OrderedJson toRequestJson() const;

    friend bool operator==(const ChatGroupInvitee &, const ChatGroupInvitee &) = default;
};

enum class InviteeOrder { AsGiven, ByUserId };

// Valid invitees only, the first of each user id, in the given order or
// ascending by user id.
QList<ChatGroupInvitee> normalizeChatGroupInvitees(const QList<ChatGroupInvitee> &invitees,
                                                   InviteeOrder order = InviteeOrder::AsGiven);

} // namespace orvat
