#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// An invitation to be the on-site contact of a buyer's booking.
struct CompanionDelegateGrant
{
    QString id;
    qint64 version = 0; // sent back as `expected_version`
    QString status;     // "pending", "accepted", or ended (expired, rejected, revoked)
    QString buyerName;
    std::optional<QString> bookingId; // none when absent or null
    std::optional<QDateTime> expiresAt;

    bool isPending() const { return status == QLatin1String("pending"); }
    bool isAccepted() const { return status == QLatin1String("accepted"); }

    // A missing, null or empty id fails with "服务数据缺少标识".
    static CompanionDelegateGrant fromJson(const Json &object);

    friend bool operator==(const CompanionDelegateGrant &,
                           const CompanionDelegateGrant &) = default;
};

} // namespace orvat
