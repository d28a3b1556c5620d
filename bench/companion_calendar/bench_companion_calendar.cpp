// The schedule page's work for a busy month: 300 entries of both kinds, some
// spanning several days. Measured: the month grid built with the dot of every
// day, the dots alone, and one day's entries sorted with their card texts.
#include "app/pages/companion/calendar/companion_calendar_grid.h"
#include "app/pages/companion/calendar/companion_calendar_rules.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace orvat;

namespace {

const QDate kMonth(2026, 12, 1);

// Deterministic data: each field follows from the index i, so the three benchmarks time the same
// 300 entries.
QList<CompanionCalendarEntry> busyMonth()
{
    QList<CompanionCalendarEntry> entries;
    const QDateTime start(QDate(2026, 11, 30), QTime(16, 0), Qt::UTC); // 1 December, Beijing
    for (int i = 0; i < 300; ++i) {
        CompanionCalendarEntry e;
        e.id = QString::number(i);
        e.version = 1;
        if (i % 10 == 0) {
            // A declared range of whole days.
            e.kind = QStringLiteral("available");
            // Starts cycle through the 31 days. As i is a multiple of 10 here, 1 + i % 4 gives one
            // or three days; i = 30 runs from 31 December to midnight on 3 January, past the
            // month's end.
            e.startAt = start.addDays(i % 31);
            e.endAt = e.startAt->addDays(1 + i % 4);
        } else {
            e.kind = QStringLiteral("reserved");
            e.productTitle = QStringLiteral("上海迪士尼一日陪玩");
            e.bookingId = QString::number(1000 + i);
            // Hours count from Beijing midnight, so bookings start between 08:00 and 19:00 and end
            // by 22:00 the same day; i = 11 runs from 19:00 to 22:00.
            e.startAt = start.addDays(i % 31).addSecs(3600 * (8 + i % 12));
            e.endAt = e.startAt->addSecs(3600 * (1 + i % 3));
        }
        entries.append(e);
    }
    return entries;
}

void monthGridWithDots(benchmark::State &state)
{
    const QList<CompanionCalendarEntry> entries = busyMonth();
    for (auto _ : state) {
        // Built inside the loop, so creating and destroying the grid is part of the time; the
        // entries above are not.
        CompanionMonthGrid grid(kMonth, Qt::Sunday, QStringLiteral("calendar-day-"));
        const QHash<QDate, CompanionDayKinds> kinds = companionCalendarMonthKinds(entries, kMonth);
        grid.setLook([&kinds](QDate day) {
            CompanionDayLook look;
            look.chosen = day == QDate(2026, 12, 16);
            // QHash::value gives a default-constructed value for a day without entries, so no
            // lookup check is needed.
            look.available = kinds.value(day).available;
            look.reserved = kinds.value(day).reserved;
            return look;
        });
        // Using the result keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(grid.cells().size());
    }
}
BENCHMARK(monthGridWithDots)->Unit(benchmark::kMicrosecond);

void monthDots(benchmark::State &state)
{
    const QList<CompanionCalendarEntry> entries = busyMonth();
    for (auto _ : state)
        benchmark::DoNotOptimize(companionCalendarMonthKinds(entries, kMonth).size());
}
BENCHMARK(monthDots)->Unit(benchmark::kMicrosecond);

void oneDaysList(benchmark::State &state)
{
    const QList<CompanionCalendarEntry> entries = busyMonth();
    for (auto _ : state) {
        QStringList texts;
        // The data puts nine bookings on the 16th, plus range 170 starting that day and range 230
        // begun on the 14th.
        for (const CompanionCalendarEntry &e :
             companionCalendarDayEntries(entries, QDate(2026, 12, 16)))
            texts << companionCalendarTimeText(e);
        benchmark::DoNotOptimize(texts.size());
    }
}
BENCHMARK(oneDaysList)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the QApplication is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
