#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat::standin {

class World;

// The service person's side of the marketplace: the own profile and its
// version, the application and its review, the accepting switch and the
// workbench counts. The review status itself is the account's
// `companion_provider_status` (what GET /companion/status reports).
class CompanionProviderDesk
{
public:
    // Makes its table when missing.
    CompanionProviderDesk(World &world, qint64 now);

    // GET /provider/profile: status "none" for one who never applied.
    OrderedJson profile(qint64 userId);
    // POST /provider/applications: four non-blank texts within their limits,
    // only while nothing is pending or approved. The account waits for review.
    void apply(qint64 userId, const Json &body);
    // POST /provider/availability {accepting_orders, expected_version}.
    OrderedJson setAccepting(qint64 userId, const Json &body);
    // GET /provider/dashboard: the counts of the own orders, unless the
    // control dropped them.
    OrderedJson dashboard(qint64 userId);

    // The control: the review decides ("approved", "pending", "rejected" or
    // "none") with its note; approval makes the public card from the
    // application.
    void review(qint64 userId, const QString &status, const QString &note);
    void setCountsShown(qint64 userId, bool shown);
    // The control: a new MATCHING demand of `buyerId` for two adults, `days`
    // ahead from 09:00 to 17:00 Beijing time. Answers the new order's id.
    qint64 publishDemand(qint64 buyerId, int days);

    // Whether the view of an order starts on `date` ("yyyy-MM-dd") in
    // Beijing time.
    static bool startsOn(const OrderedJson &view, const QString &date);
    // The `service_date` query value: none when absent; a date that is not
    // "yyyy-MM-dd" is refused with 400.
    static std::optional<QString> serviceDateQuery(const std::optional<QString> &value);
    // An open request without what the buyer tells only a booked service
    // person: name, phone and notes.
    static OrderedJson withoutBuyerDetails(OrderedJson view);

private:
    struct Row
    {
        qint64 version = 1;
        QString reviewNote;
        QString realName;
        QString identityReference;
        QString introduction;
        QString languages;
        bool countsShown = true;
    };
    Row row(qint64 userId) const;
    void save(qint64 userId, const Row &row);
    QString statusOf(qint64 userId) const;
    void setStatus(qint64 userId, const QString &status);

    World &m_world;
    qint64 m_now;
};

} // namespace orvat::standin
