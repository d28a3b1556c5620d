#pragma once

#include "framework/json/json.h"

#include <QString>

namespace orvat::standin {

class World;

// What the chat needs before writing in a group: `id`, `provider_group_id`
// and `read_receipts_enabled`. 404 40401 "群聊不存在或你已不在群中" unless the
// group is active, has that IM id and the account is an active member.
OrderedJson groupSendAuthorizationJson(const World &world, qint64 groupId,
                                       const QString &providerGroupId, qint64 userId);

} // namespace orvat::standin
