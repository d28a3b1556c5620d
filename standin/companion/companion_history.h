#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;
class World;

// One appeal a service person filed about one of their segments.
struct CompanionSegmentAppeal
{
    QString id;
    QString segmentId;
    qint64 providerUserId = 0;
    QString status; // open, review_pending, resolved, closed
    QString reason;
    QString resolution;
    qint64 createdAt = 0;
};

// A service person's segments: one for every order they serve now (the
// order's state as the segment's, "as-" + the order id), and the stored ones
// of orders they no longer serve (a replaced person keeps the part they
// served). The appeals on them live here too.
class CompanionHistory
{
public:
    // Makes its tables when missing.
    explicit CompanionHistory(Database &db);

    // The segments of `providerUserId` as the history list gives them, the
    // latest start first.
    QList<OrderedJson> segments(qint64 providerUserId) const;
    // One of them with its actual service times and place; none when the
    // segment is not this person's.
    std::optional<OrderedJson> segment(qint64 providerUserId, const QString &id) const;

    // Files an appeal on the person's own segment; throws ApiError when the
    // segment is not theirs, does not take appeals, has one open already, or
    // the reason is blank or longer than 1900 characters.
    CompanionSegmentAppeal appeal(qint64 providerUserId, const QString &segmentId,
                                  const QString &reason, qint64 now);
    // Moves an appeal on (the platform's side); false when there is none.
    bool settleAppeal(const QString &appealId, const QString &status, const QString &resolution);
    QList<CompanionSegmentAppeal> appeals(const QString &segmentId) const;

    // A segment of an order the person no longer serves.
    struct StoredSegment
    {
        QString id;
        qint64 providerUserId = 0;
        qint64 bookingId = 0;
        QString segmentStatus;
        qint64 startAt = 0;
        qint64 endAt = 0;
        qint64 incomeMinor = 0;
        std::optional<qint64> serviceStartedAt;
        std::optional<qint64> serviceEndedAt;
    };
    void saveSegment(const StoredSegment &segment);
    void saveAppeal(const CompanionSegmentAppeal &appeal);
    // "ha-" and the next number.
    QString nextAppealId() const;

    static constexpr int maxReasonLength = 1900;

private:
    Database &m_db;
};

// 小周's history beyond the orders he serves: his replaced part of the
// closed order and a settled appeal on the completed one. Made once.
void seedCompanionHistory(World &world, qint64 now);

} // namespace orvat::standin
