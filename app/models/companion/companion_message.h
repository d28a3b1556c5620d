#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// A service message inside one booking.
struct CompanionMessage
{
    QString id;
    QString text;
    QString senderName;
    QString senderId; // `sender_user_id`, or `sender_id` when that is not given
    std::optional<QDateTime> createdAt;

    static CompanionMessage fromJson(const Json &object);
    friend bool operator==(const CompanionMessage &, const CompanionMessage &) = default;
};

} // namespace orvat
