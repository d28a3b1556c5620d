#pragma once

#include "companion_product.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace orvat {

// The closed interval of instants (UTC) at which a catalogue product may
// start. Pure over the instant it is given, so the page passes the injectable
// clock's time and tests pin any moment.
class CompanionBookingWindow
{
public:
    CompanionBookingWindow(QDateTime earliest, QDateTime latest);

    // None unless the product has an admission end, a positive duration, the
    // Beijing time zone and the scheduled workflow, and the interval is not empty.
    static std::optional<CompanionBookingWindow> forProduct(const CompanionProduct &product,
                                                            const QDateTime &now);

    const QDateTime &earliest() const { return m_earliest; }
    const QDateTime &latest() const { return m_latest; }

    // Both ends included.
    bool contains(const QDateTime &instant) const;

    // The Beijing calendar date of an instant (UTC plus 8 hours).
    static QDate day(const QDateTime &instant);

    // Every whole-minute instant of the Beijing day `date` inside the window,
    // ascending. Computed once per date and shared by copies of this window,
    // so the hour and minute sheets of one choice read the same list.
    QList<QDateTime> times(QDate date) const;

    // Same interval; the cache does not count.
    friend bool operator==(const CompanionBookingWindow &a, const CompanionBookingWindow &b)
    {
        return a.m_earliest == b.m_earliest && a.m_latest == b.m_latest;
    }

private:
    struct TimesCache;

    QDateTime m_earliest;
    QDateTime m_latest;
    std::shared_ptr<TimesCache> m_cache;
};

// The buyer's offer in fen: the trimmed text must be a whole number of yuan
// without leading zeros (at most seven digits) with at most two decimals, and
// the amount must lie in 0.01 ... 1 000 000 yuan. None otherwise. Integers
// only, so "0.29" is 29 fen, never 28.
std::optional<qint64> companionOfferMinor(const QString &text);

} // namespace orvat
