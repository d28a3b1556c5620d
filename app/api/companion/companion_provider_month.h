#pragma once

#include "app/models/companion/companion_page.h"
#include "app/models/companion/companion_provider.h"
#include "framework/state/provider.h"

#include <QDate>
#include <QDateTime>

namespace orvat {

// The instant a Beijing calendar day starts: the UTC midnight of `day` less
// 8 hours.
QDateTime companionBeijingDayStart(QDate day);
// The first day of the month `day` lies in.
QDate companionMonthOf(QDate day);

// The service person's calendar of one month (the key's year and month
// count), from the first of the month 00:00 Beijing time to the first of the
// next. Only the first page is read: a `next_cursor` in the answer means the
// month is not complete.
QCoro::Task<CompanionPage<CompanionCalendarEntry>> loadCompanionProviderMonth(Ref ref, QDate month);
inline const FutureProviderFamily<CompanionPage<CompanionCalendarEntry>, QDate>
    companionProviderMonthProvider(loadCompanionProviderMonth, AutoDispose);

} // namespace orvat
