#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// One entry of the account's feed of ended and reopened private chats.
struct C2cConversationGuard
{
    qint64 id = 0;
    qint64 peerUserId = 0;
    QString peerImUserId; // trimmed
    qint64 relationEpoch = 0;
    QString eventType; // "terminated" or "relationship_reopened", as sent
    // Only instants that carried a zone designator; anything else is absent.
    std::optional<QDateTime> notBefore;
    std::optional<QDateTime> createdAt;

    // Reads leniently: missing or non-numeric integers become 0, missing
    // texts become empty. Whether the result may be used is `isUsable`.
    static C2cConversationGuard fromJson(const Json &object);
    // Keys in the order the local guard snapshot stores them; instants in UTC or null.
    OrderedJson toJson() const;

    // Positive id, peer and epoch, and a known event type. The IM user id takes no part.
    bool isUsable() const;
    bool isRelationshipReopened() const;

    friend bool operator==(const C2cConversationGuard &, const C2cConversationGuard &) = default;
};

} // namespace orvat
