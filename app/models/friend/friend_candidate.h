#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// A user found by search, recommendation or address-book match.
struct FriendCandidate
{
    qint64 id = 0;
    QString nickname = QStringLiteral("Sorv 用户");
    QString handle;
    QString publicUserCode;
    QString avatarUrl;
    bool isFriend = false;
    bool isBlocked = false;
    // "none", "friend", "outgoing_pending", "incoming_pending", or as sent.
    QString relationshipState = QStringLiteral("none");
    std::optional<qint64> pendingRequestId;
    std::optional<QDateTime> pendingExpiresAt;
    QString recommendationType;
    QString recommendationLabel;
    std::optional<QString> clientRef;

    // Without `relationship_state` the state is "friend" when `is_friend`
    // reads true (true, 1, "1" or "true"), else "none".
    static FriendCandidate fromJson(const Json &object);

    // The trimmed handle, else the trimmed public user code.
    QString platformId() const;
    // A copy in the new state; it becomes a friend on "friend" and keeps its
    // flag otherwise.
    FriendCandidate copyWith(const QString &nextRelationshipState) const;

    friend bool operator==(const FriendCandidate &, const FriendCandidate &) = default;
};

// One address-book entry sent for matching: its reference and E.164 phone.
struct FriendContactPhone
{
    QString clientRef;
    QString phone;

    Json toJson() const;

    friend bool operator==(const FriendContactPhone &, const FriendContactPhone &) = default;
};

} // namespace orvat
