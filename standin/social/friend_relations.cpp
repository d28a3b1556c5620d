/*
 * Changes a friendship together with what depends on it: the guard feeds of both sides and, for an
 * accepted request, the requester's social feed. No transaction is opened here, so a caller that
 * needs the steps to succeed or fail together opens one around the call.
 */
#include "friend_relations.h"

#include "world/world.h"

namespace orvat::standin {

void makeFriends(World &world, qint64 userId, qint64 otherUserId, qint64 now)
{
    world.friendships.befriend(userId, otherUserId, now);
    for (const auto &[self, peer] : {std::pair{userId, otherUserId}, {otherUserId, userId}}) {
        if (!world.c2cGuards.isTerminated(self, peer))
            continue;
        // Reopening starts a new epoch, while ending stays in the current one: terminated in 1,
        // reopened in 2, terminated again in 2.
        const qint64 epoch = world.c2cGuards.latestEpoch(self, peer) + 1;
        world.c2cGuards.add(self, peer, epoch, QStringLiteral("relationship_reopened"), now, now);
    }
}

void settleFriendRequest(World &world, qint64 requestId, qint64 requesterUserId,
                         qint64 receiverUserId, bool accept, qint64 now)
{
    world.social.friendRequests.setStatus(
        requestId, accept ? QStringLiteral("accepted") : QStringLiteral("rejected"), now);
    if (!accept)
        return;
    makeFriends(world, receiverUserId, requesterUserId, now);
    world.socialEvents.add(requesterUserId, QStringLiteral("friend.accepted"),
                           QStringLiteral("friend_requests_outgoing"), std::nullopt, true, now);
}

bool endFriendship(World &world, qint64 userId, qint64 otherUserId, qint64 now)
{
    if (!world.friendships.unfriend(userId, otherUserId))
        return false;
    for (const auto &[self, peer] : {std::pair{userId, otherUserId}, {otherUserId, userId}}) {
        // Epochs start at 1, so a lower latest value is raised to it.
        const qint64 epoch = std::max<qint64>(world.c2cGuards.latestEpoch(self, peer), 1);
        world.c2cGuards.add(self, peer, epoch, QStringLiteral("terminated"), now, now);
    }
    return true;
}

} // namespace orvat::standin
