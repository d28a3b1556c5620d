#pragma once

#include "chat_groups.h"

namespace orvat::standin {

// A new group with the service's defaults, waiting for its IM group: status
// "disabled", creation "client_create_authorized", sync "pending", open to
// join, version 1, a fresh dissolution token and IM group id.
ChatGroupRecord newChatGroup(qint64 ownerUserId, const QString &name, qint64 now);

// The group with its IM group made: active and synced.
ChatGroupRecord withImGroup(ChatGroupRecord group);

// A fresh IM group id ("@TGS#" and 12 hex digits).
QString newProviderGroupId();

// The server's name of a group nobody named: "群聊(" + members + "人)".
QString generatedGroupName(int memberCount);

} // namespace orvat::standin
