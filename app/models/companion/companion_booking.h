#pragma once

#include "companion_order_records.h"
#include "companion_page.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// The service person's public card on an order.
struct CompanionProviderSummary
{
    QString avatarUrl;
    QString introduction;
    QString languages; // an array's strings joined with "、"
    QString qualificationMode;
    std::optional<QDateTime> validUntil;
    std::optional<qint64> reviewCount;
    std::optional<double> ratingAverage;
    QList<CompanionReview> recentReviews;

    bool permanentQualification() const { return qualificationMode == QLatin1String("permanent"); }

    static CompanionProviderSummary fromJson(const Json &object);
    friend bool operator==(const CompanionProviderSummary &,
                           const CompanionProviderSummary &) = default;
};

// One companion order, as the buyer, the service person or the buyer's
// on-site contact sees it. Money in fen.
struct CompanionBooking
{
    QString id;
    QString sourceKind;  // "direct_demand_v1" for a direct demand
    QString pricingMode; // "buyer_offer_v1" for a buyer's offer
    QString serviceType; // "shanghai_disney" when empty
    QString serviceLabel;
    QString locationName;
    QString timezone; // "Asia/Shanghai" when empty
    QString coverImageUrl;
    QString workflow; // "scheduled_service_v1" when empty
    qint64 version = 0;
    QString status;
    QString productTitle;
    QString productId;
    QString viewerRole; // "buyer", "provider" or "delegate"
    QString providerName;
    std::optional<QString> providerUserId;
    std::optional<QString> delegateGrantId;
    qint64 delegateGrantVersion = 0;
    std::optional<QDateTime> startAt;
    std::optional<QDateTime> endAt;
    std::optional<QDateTime> holdExpiresAt;
    std::optional<QDateTime> quoteExpiresAt;
    bool quoteExpired = false;
    bool holdExpired = false;
    bool hasOpenDisputeFlag = false; // the server's `has_open_dispute` alone
    QString statusReason;
    QString cancellationReason;
    std::optional<QDateTime> serviceStartedAt;
    std::optional<QDateTime> serviceEndedAt;
    std::optional<QDateTime> completedAt;
    std::optional<qint64> refundedMinor;
    std::optional<qint64> pendingRefundMinor;
    std::optional<qint64> paidMinor;
    qint64 adults = 0;
    qint64 children = 0;
    qint64 totalMinor = 0;
    qint64 payableMinor = 0;
    qint64 providerIncomeMinor = 0;
    qint64 durationMinutes = 0;
    qint64 maxAdults = 0;
    qint64 maxChildren = 0;
    qint64 advanceMinutes = 0;
    QString notes;
    QString rules;
    QString contactName;
    QString contactPhone;
    // Empty for an order of any workflow but the one this client knows.
    QStringList allowedActions;
    std::optional<CompanionProviderSummary> providerProfile;
    std::optional<CompanionReview> review;
    QList<CompanionDispute> disputes;
    QList<CompanionPayment> paymentAttempts;
    QList<CompanionRefund> refunds;
    QList<CompanionTimelineEvent> events;

    // Whether the server allows the viewer `action` now.
    bool can(const QString &action) const { return allowedActions.contains(action); }
    bool isDirectDemand() const { return sourceKind == QLatin1String("direct_demand_v1"); }
    bool isBuyerOffer() const { return pricingMode == QLatin1String("buyer_offer_v1"); }
    // The server's flag, or any case still open.
    bool hasOpenDispute() const;
    // "待服务" for a booked order of any service but "shanghai_disney",
    // otherwise the status's label.
    QString statusLabel() const;

    // Lenient about values, strict about identity and structure: a missing id
    // (here or in a nested review, dispute, payment or refund) fails with
    // "服务数据缺少标识", a list that is no array fails too.
    static CompanionBooking fromJson(const Json &object);

    friend bool operator==(const CompanionBooking &, const CompanionBooking &) = default;
};

using CompanionBookingPage = CompanionPage<CompanionBooking>;

// COMPLETED, CANCELLED and CLOSED.
bool companionOrderIsTerminal(const CompanionBooking &booking);

} // namespace orvat
