/*
 * Decides who may see a group and who may act in it. The checks build on each other: activeGroup
 * narrows visibleGroup, and the manager and owner checks narrow requireMember. Each returns the
 * record it loaded or throws, so callers go on without testing the result.
 */
#include "group_access.h"

#include "social/social_errors.h"
#include "world/world.h"

namespace orvat::standin {

namespace {
ApiError groupNotFound()
{
    return ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
}
} // namespace

ChatGroupRecord visibleGroup(const World &world, qint64 groupId, qint64 viewerId)
{
    const auto group = world.social.groups.find(groupId);
    if (!group)
        throw groupNotFound();
    if (group->isActive())
        return *group;
    if (group->isDissolved()) {
        // A membership row of any status will do here, so someone whose membership had ended still
        // sees the dissolved group.
        if (world.social.groups.member(groupId, viewerId))
            return *group;
        throw groupNotFound();
    }
    if (group->ownerUserId == viewerId)
        return *group;
    // Someone else's waiting group answers exactly like a missing one, so its existence is not
    // given away.
    throw groupNotFound();
}

ChatGroupRecord activeGroup(const World &world, qint64 groupId, qint64 viewerId)
{
    const ChatGroupRecord group = visibleGroup(world, groupId, viewerId);
    if (!group.isActive())
        throw groupNotFound();
    return group;
}

ChatGroupMember requireMember(const World &world, const ChatGroupRecord &group, qint64 viewerId)
{
    const auto member = world.social.groups.member(group.id, viewerId);
    // The row of an ended membership is kept, so finding one is not enough.
    if (!member || !member->isActive())
        throw forbidden(QStringLiteral("你不在该群聊中"));
    return *member;
}

ChatGroupMember requireManager(const World &world, const ChatGroupRecord &group, qint64 viewerId)
{
    const ChatGroupMember member = requireMember(world, group, viewerId);
    if (!member.isManager())
        throw forbidden(QStringLiteral("仅群主或管理员可以操作"));
    return member;
}

ChatGroupMember requireOwner(const World &world, const ChatGroupRecord &group, qint64 viewerId)
{
    const ChatGroupMember member = requireMember(world, group, viewerId);
    if (!member.isOwner())
        throw forbidden(QStringLiteral("仅群主可以操作"));
    return member;
}

} // namespace orvat::standin
