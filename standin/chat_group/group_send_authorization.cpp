/*
 * Gives the chat the group data it needs before a send, or throws one and the same not-found error
 * whichever condition fails, so the answer doesn't reveal which it was.
 */
#include "group_send_authorization.h"

#include "http/api_error.h"
#include "world/world.h"

namespace orvat::standin {

OrderedJson groupSendAuthorizationJson(const World &world, qint64 groupId,
                                       const QString &providerGroupId, qint64 userId)
{
    const auto group = world.social.groups.find(groupId);
    const auto member = group ? world.social.groups.member(groupId, userId) : std::nullopt;
    // The order matters: `group` and `member` are tested before they are dereferenced. Only the
    // caller's id is trimmed, not the stored one.
    if (!group || !group->isActive() || !group->providerConfirmed ||
        group->providerGroupId != providerGroupId.trimmed() || !member || !member->isActive())
        throw ApiError::notFound(QStringLiteral("群聊不存在或你已不在群中"));
    OrderedJson data = OrderedJson::object();
    data["id"] = group->id;
    data["provider_group_id"] = toStdString(group->providerGroupId);
    data["read_receipts_enabled"] = group->readReceiptsEnabled;
    return data;
}

} // namespace orvat::standin
