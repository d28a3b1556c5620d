/*
 * Turns a month into a pair of UTC instants that bound it in Beijing time and reads the calendar
 * between them.
 */
#include "companion_provider_month.h"

#include "companion_providers.h"

namespace orvat {

QDateTime companionBeijingDayStart(QDate day)
{
    // Beijing is 8 hours ahead of UTC: 2024-05-01 starts there at 2024-04-30 16:00 UTC.
    return QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(-8 * 3600);
}

QDate companionMonthOf(QDate day)
{
    return QDate(day.year(), day.month(), 1);
}

QCoro::Task<CompanionPage<CompanionCalendarEntry>> loadCompanionProviderMonth(Ref ref, QDate month)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    const QDate first = companionMonthOf(month);
    auto pending = repository->calendar(companionBeijingDayStart(first),
                                        companionBeijingDayStart(first.addMonths(1)));
    CompanionPage<CompanionCalendarEntry> page = co_await std::move(pending);
    co_return page;
}

} // namespace orvat
