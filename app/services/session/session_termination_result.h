#pragma once

#include "session_cleanup_status.h"

#include <QString>
#include <optional>

namespace orvat {

// What a sign-out achieved; the login page tells the user from it.
struct SessionTerminationResult
{
    bool serverConfirmed = false; // the service ended the session (or had already)
    bool cachesCleared = false;   // both runs of the cache clean-up, in time
    bool sessionCleared = false;  // the stored session was cleared, in time
    bool imDisconnected = false;
    SessionCleanupStatus pushCleanup = SessionCleanupStatus::unknown;
    SessionCleanupStatus notificationCleanup = SessionCleanupStatus::unknown;

    // Everything on this device was cleaned up.
    bool isLocallyComplete() const;
    // The sign-out notice, or nothing when all went well.
    std::optional<QString> noticeMessage() const;

    friend bool operator==(const SessionTerminationResult &,
                           const SessionTerminationResult &) = default;
};

} // namespace orvat
