#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class ProviderContainer;

enum class FriendRelationshipAction {
    block,  // PUT "/users/{id}/block": also ends the friendship
    remove, // DELETE "/friends/{id}"
};

// Ends the relationship with `userId` at the service (a fresh idempotency
// key per call) and then cleans up on this device. True when it was done;
// false, with nothing touched, when the session moved on during the call.
// A failed call reaches the caller (ApiException or another error) and
// leaves everything as it was.
QCoro::Task<bool> endFriendRelationship(ProviderContainer *container,
                                        FriendRelationshipAction action, qint64 userId,
                                        std::optional<QString> imUserId);

// What the device does once a relationship ended: the private chat with the
// peer ends here at once (its IM user id as given, else from the loaded
// friend list, else from the guard snapshot), the friend is recorded as
// removed with the guard cursor of the moment, and the friend list, the
// request lists, the message-centre counters and the conversation list
// (reconciling the local ending) read again.
void cleanUpEndedFriendRelationship(ProviderContainer &container, qint64 userId,
                                    const std::optional<QString> &imUserId);

// The peer's IM user id the clean-up uses, or none.
std::optional<QString> resolvePeerImUserId(ProviderContainer &container, qint64 userId,
                                           const std::optional<QString> &imUserId);

} // namespace orvat
