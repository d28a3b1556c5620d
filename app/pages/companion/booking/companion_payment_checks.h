#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace orvat {

struct CompanionBooking;

// The payment attempts one visit of the booking page has already asked the
// service about, so each open attempt is checked at most once per visit.
class CompanionPaymentChecks
{
public:
    // Only a buyer's order of the one known workflow is checked.
    static bool applies(const CompanionBooking &booking);

    // The open attempts of `booking` not checked yet, in the booking's order.
    QStringList due(const CompanionBooking &booking) const;
    // An attempt joins the set only once its check was actually sent: one
    // turned away by a busy runner stays due for the next booking value.
    void markSent(const QString &attemptId) { m_checked.insert(attemptId); }
    bool checked(const QString &attemptId) const { return m_checked.contains(attemptId); }

private:
    QSet<QString> m_checked;
};

} // namespace orvat
