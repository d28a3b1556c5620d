#pragma once

#include "framework/json/json.h"

#include <QString>

namespace orvat {

// One friend request, in either direction. `created_at` is not kept.
struct FriendRequestSummary
{
    qint64 id = 0;
    qint64 requesterUserId = 0;
    qint64 receiverUserId = 0;
    QString counterpartNickname = QStringLiteral("Sorv 用户");
    QString counterpartAvatarUrl;
    QString requestMessage;
    // "pending", "accepted", "rejected", "canceled", "expired", or as sent.
    QString status = QStringLiteral("pending");

    static FriendRequestSummary fromJson(const Json &object);

    bool isPending() const { return status == QStringLiteral("pending"); }

    friend bool operator==(const FriendRequestSummary &, const FriendRequestSummary &) = default;
};

} // namespace orvat
