#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// The buyer's request to end a service under way, decided by the service person.
struct CompanionCancellationRequest
{
    QString id;
    QString bookingId;
    QString status;
    QString reason;
    qint64 version = 0;
    std::optional<QDateTime> requestedAt;
    std::optional<QDateTime> serviceStartedAt;
    std::optional<QDateTime> serviceEndedAt;
    // None when missing, null or not an integer: an unreadable amount is never 0.
    std::optional<qint64> payableMinor;
    std::optional<qint64> refundMinor;
    std::optional<qint64> providerIncomeMinor;
    QStringList allowedActions;

    // Only a request of a version above 0 allows anything.
    bool can(const QString &action) const { return version > 0 && allowedActions.contains(action); }

    static CompanionCancellationRequest fromJson(const Json &object);
    friend bool operator==(const CompanionCancellationRequest &,
                           const CompanionCancellationRequest &) = default;
};

} // namespace orvat
