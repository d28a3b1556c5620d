#include "friend_relations.h"

#include "store/world.h"

namespace orvat::standin {

void makeFriends(World &world, qint64 userId, qint64 otherUserId, qint64 now)
{
    world.friendships.befriend(userId, otherUserId, now);
    for (const auto &[self, peer] : {std::pair{userId, otherUserId}, {otherUserId, userId}}) {
        if (!world.c2cGuards.isTerminated(self, peer))
            continue;
        const qint64 epoch = world.c2cGuards.latestEpoch(self, peer) + 1;
        world.c2cGuards.add(self, peer, epoch, QStringLiteral("relationship_reopened"), now, now);
    }
}

bool endFriendship(World &world, qint64 userId, qint64 otherUserId, qint64 now)
{
    if (!world.friendships.unfriend(userId, otherUserId))
        return false;
    for (const auto &[self, peer] : {std::pair{userId, otherUserId}, {otherUserId, userId}}) {
        const qint64 epoch = std::max<qint64>(world.c2cGuards.latestEpoch(self, peer), 1);
        world.c2cGuards.add(self, peer, epoch, QStringLiteral("terminated"), now, now);
    }
    return true;
}

} // namespace orvat::standin
