#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// A trip change: a reschedule or an extension of a booking.
struct CompanionChange
{
    QString id;
    qint64 version = 0;
    QString bookingId;
    QString status;
    QString reason;
    std::optional<QDateTime> startAt;
    std::optional<QDateTime> endAt;
    std::optional<QDateTime> expiresAt;
    std::optional<QDateTime> createdAt;
    bool buyerAccepted = false;    // JSON true or the number 1
    bool providerAccepted = false; // JSON true or the number 1
    std::optional<qint64> providerDeltaMinor;
    // Given, or the whole minutes from `startAt` to `endAt`, or 0.
    qint64 durationMinutes = 0;
    // `difference_minor`, or `delta_minor` when that is not given.
    qint64 differenceMinor = 0;
    QStringList allowedActions;

    bool can(const QString &action) const { return allowedActions.contains(action); }

    static CompanionChange fromJson(const Json &object);
    friend bool operator==(const CompanionChange &, const CompanionChange &) = default;
};

} // namespace orvat
