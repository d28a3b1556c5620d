#pragma once

#include "app/models/friend/friend_contact.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// What the address-book page shows of one matching session.
struct ContactFriendsState
{
    // At most one per matched user, in the order first found.
    QList<ContactFriendMatch> matches;
    bool busy = false;
    // The permission of the last read; none before a read.
    std::optional<FriendContactPermissionState> permissionState;
    int readCount = 0;      // phone numbers read
    int processedCount = 0; // contacts of batches the service answered
    int remainingCount = 0; // read, not yet taken into a run
    int failedBatchCount = 0;
    qint64 skippedCount = 0; // as the read reported them
    bool truncated = false;
    bool hasRead = false;
    std::optional<QString> errorMessage;

    friend bool operator==(const ContactFriendsState &, const ContactFriendsState &) = default;
};

} // namespace orvat
