#pragma once

#include <QtGlobal>

namespace orvat::standin {

class World;

// Makes two accounts friends. When their private chat had been ended, both
// guard feeds get a "relationship_reopened" event of a new relation epoch.
void makeFriends(World &world, qint64 userId, qint64 otherUserId, qint64 now);

// Settles a pending request as its receiver decided: an acceptance makes
// the two friends and tells the requester in its social feed.
void settleFriendRequest(World &world, qint64 requestId, qint64 requesterUserId,
                         qint64 receiverUserId, bool accept, qint64 now);

// Ends the friendship of two accounts and their private chat: both guard
// feeds get a "terminated" event. False when they were not friends.
bool endFriendship(World &world, qint64 userId, qint64 otherUserId, qint64 now);

} // namespace orvat::standin
