#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// The buyer's review of an order.
struct CompanionReview
{
    QString id; // required although never shown
    qint64 rating = 0;
    QString content;
    std::optional<QDateTime> createdAt;

    static CompanionReview fromJson(const Json &object);
    friend bool operator==(const CompanionReview &, const CompanionReview &) = default;
};

// One line of an order's timeline.
struct CompanionTimelineEvent
{
    std::optional<QDateTime> createdAt;
    // `description` when given, else the label of the first of `action`,
    // `type`, `event_type`.
    QString label;

    static CompanionTimelineEvent fromJson(const Json &object);
    friend bool operator==(const CompanionTimelineEvent &,
                           const CompanionTimelineEvent &) = default;
};

// What a mobile payment SDK needs; `app_id` is not kept.
struct CompanionPaymentParameters
{
    QString partnerId;
    QString prepayId;
    QString packageValue;
    QString nonceStr;
    qint64 timestamp = 0;
    QString sign;
    QString orderString; // Alipay

    static CompanionPaymentParameters fromJson(const Json &object);
    friend bool operator==(const CompanionPaymentParameters &,
                           const CompanionPaymentParameters &) = default;
};

// One payment attempt.
struct CompanionPayment
{
    QString id;
    QString status;
    QString channel; // "wechat" or "alipay"
    qint64 amountMinor = 0;
    std::optional<QDateTime> expiresAt;
    std::optional<QString> changeId; // set when the attempt pays a trip change
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> paidAt;
    std::optional<QDateTime> updatedAt;
    CompanionPaymentParameters launchParameters;

    // CREATED, PENDING or UNKNOWN: the result is not known yet.
    bool isOpen() const;

    static CompanionPayment fromJson(const Json &object);
    friend bool operator==(const CompanionPayment &, const CompanionPayment &) = default;
};

struct CompanionRefund
{
    QString id;
    QString status;
    qint64 amountMinor = 0;
    QString reason;
    std::optional<QString> paymentId;
    std::optional<QString> channel;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    static CompanionRefund fromJson(const Json &object);
    friend bool operator==(const CompanionRefund &, const CompanionRefund &) = default;
};

// An after-sale case.
struct CompanionDispute
{
    QString id;
    QString status;
    QString reason;
    QString resolutionText;
    std::optional<qint64> refundMinor;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    // "open" and "review_pending" are still being handled.
    bool isOpen() const;
    QString statusLabel() const;

    static CompanionDispute fromJson(const Json &object);
    friend bool operator==(const CompanionDispute &, const CompanionDispute &) = default;
};

// A confirmation code the buyer shows the service person.
struct CompanionCode
{
    QString code;
    std::optional<QDateTime> expiresAt;

    static CompanionCode fromJson(const Json &object);
    friend bool operator==(const CompanionCode &, const CompanionCode &) = default;
};

} // namespace orvat
