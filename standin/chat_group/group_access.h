#pragma once

#include "chat_groups.h"

namespace orvat::standin {

class World;

// The group as `viewerId` may see it: an active group for anyone, a group
// still waiting for its IM side only for its owner, a dissolved one only for
// those who were in it. Anything else is 404 40401.
ChatGroupRecord visibleGroup(const World &world, qint64 groupId, qint64 viewerId);

// An active group, for changes: 404 40401 for a missing, dissolved or not yet
// usable group.
ChatGroupRecord activeGroup(const World &world, qint64 groupId, qint64 viewerId);

// The viewer's own active membership, or 403 40301.
ChatGroupMember requireMember(const World &world, const ChatGroupRecord &group, qint64 viewerId);
// The viewer's membership when it owns or administers the group, or 403 40301.
ChatGroupMember requireManager(const World &world, const ChatGroupRecord &group, qint64 viewerId);
// The viewer's membership when it owns the group, or 403 40301.
ChatGroupMember requireOwner(const World &world, const ChatGroupRecord &group, qint64 viewerId);

} // namespace orvat::standin
