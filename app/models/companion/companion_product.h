#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// A catalogue product, or a pricing rule of the buyer-offer form.
struct CompanionProduct
{
    QString id;
    QString serviceType; // "shanghai_disney" when empty
    QString locationName;
    QString timezone; // "Asia/Shanghai" when empty
    QString coverImageUrl;
    QString workflow;
    qint64 version = 0; // sent back as `expected_rule_version` by the buyer-offer form
    QString title;
    QString description;
    qint64 durationMinutes = 0;
    qint64 priceMinor = 0;
    qint64 maxAdults = 0;
    qint64 maxChildren = 0;
    qint64 advanceMinutes = 0; // least lead time before the start
    std::optional<QDateTime> admissionVerifiedUntil;
    QString rules;

    static CompanionProduct fromJson(const Json &object);

    friend bool operator==(const CompanionProduct &, const CompanionProduct &) = default;
};

// A price offer for a booking (catalogue, buyer's offer or direct demand).
struct CompanionQuote
{
    QString id;
    qint64 totalMinor = 0;
    qint64 payableMinor = 0;
    std::optional<QDateTime> expiresAt;

    // True without an end, or once `now` is not before it.
    bool isExpiredAt(const QDateTime &now) const;

    static CompanionQuote fromJson(const Json &object);

    friend bool operator==(const CompanionQuote &, const CompanionQuote &) = default;
};

} // namespace orvat
