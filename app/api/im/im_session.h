#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// The login material of the IM service for the signed-in account, as
// POST "/im/session" issues it. `userSig` is a credential: never log it.
struct ImSession
{
    qint64 sdkAppId = 0;
    QString imUserId;
    QString userSig;
    std::optional<QDateTime> expiresAt;
    QString environment;
    QString accountStatus; // "active", "provisioning" or "failed"
    qint64 retryAfterSeconds = 0;

    // Lenient: numbers may come as numeric texts; a missing or malformed value
    // reads as 0, "" or no expiry.
    static ImSession fromJson(const Json &data);

    // An app id above 0, an IM user id and a signature; the expiry takes no part.
    bool isUsable() const { return sdkAppId > 0 && !imUserId.isEmpty() && !userSig.isEmpty(); }

    friend bool operator==(const ImSession &, const ImSession &) = default;
};

} // namespace orvat
