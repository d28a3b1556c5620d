// The hour sheet of the reservation form, opened for a full day of a booking
// window that spans 365 days: the date's times (1 440 instants tested), the
// distinct hours, and the choice sheet laid out and painted once. Measured
// the first time for a window (a new window each run, so nothing is kept)
// and again for the same window and date (its times kept), each against a
// plain choice sheet of 24 rows opened the same way. The median of 40 runs;
// the target is that opening again costs at most 1.2 times the plain sheet.
#include "app/components/common/overlay/orvat_choice_sheet.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/models/companion/companion_booking_window.h"
#include "app/pages/companion/reserve/companion_reserve_rules.h"
#include "bench_figures.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/overlay_layer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <vector>

using namespace orvat;
using namespace orvat::bench;
using namespace std::chrono_literals;

namespace {

constexpr int kRuns = 40;
const QDateTime kEarliest = QDateTime(QDate(2027, 1, 1), QTime(4, 1), Qt::UTC);
const QDate kDate(2027, 6, 15); // a full day inside the window

struct Host
{
    VirtualClock clock;
    QWidget window;
    OverlayLayer *layer = nullptr;

    Host()
    {
        window.resize(420, 760);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QWidget);
        layer = new OverlayLayer(&window);
        setOverlayClock(layer, &clock);
        window.show();
        QCoreApplication::processEvents();
    }

    // Opens the sheet with `options`, lays it out and paints one frame; the
    // time that took. Then closes it by choosing its first row.
    template <typename T> double open(const std::function<std::vector<OrvatChoice<T>>()> &options)
    {
        const double start = nowMs();
        auto showing =
            showOrvatChoiceSheet<T>(&window, QStringLiteral("选择出行小时（北京时间）"), options());
        QCoreApplication::sendPostedEvents();
        window.grab();
        const double took = nowMs() - start;
        if (auto *row = window.findChild<QAbstractButton *>(QStringLiteral("orvat-choice-0")))
            row->click();
        for (int i = 0; i < 10; ++i) {
            clock.advance(100ms);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        return took;
    }
};

std::vector<OrvatChoice<int>> hourOptions(const CompanionBookingWindow &window)
{
    std::vector<OrvatChoice<int>> options;
    for (const CompanionHourChoice &choice : companionReserveHourChoices(window.times(kDate)))
        options.push_back({choice.hour, choice.label});
    return options;
}

CompanionBookingWindow yearWindow()
{
    return CompanionBookingWindow(kEarliest, kEarliest.addDays(365));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Host host;

    const auto plain = [] {
        std::vector<OrvatChoice<int>> options;
        for (int hour = 0; hour < 24; ++hour)
            options.push_back({hour, QStringLiteral("%1时").arg(hour, 2, 10, QLatin1Char('0'))});
        return options;
    };
    const CompanionBookingWindow kept = yearWindow();
    hourOptions(kept); // the date's times, worked out once before the runs

    std::vector<double> plainRuns, firstRuns, againRuns;
    for (int i = 0; i < 3; ++i) // warm the fonts and the sheet's code paths
        host.open<int>(plain);
    for (int i = 0; i < kRuns; ++i) {
        plainRuns.push_back(host.open<int>(plain));
        firstRuns.push_back(host.open<int>([] { return hourOptions(yearWindow()); }));
        againRuns.push_back(host.open<int>([&kept] { return hourOptions(kept); }));
    }

    const double plainMs = median(plainRuns);
    reportSeries("plain choice sheet of 24 rows", plainRuns, 0);
    reportSeries("hour sheet, first opening of a 365-day window", firstRuns, 0);
    reportSeries("hour sheet, opened again (kept times)", againRuns, 0);
    report("first opening / plain sheet", median(firstRuns) / plainMs, 0, "x");
    report("opened again / plain sheet", median(againRuns) / plainMs, 1.2, "x");

    // The date's times alone, worked out and kept.
    std::vector<double> compute, cached;
    for (int i = 0; i < kRuns; ++i) {
        const CompanionBookingWindow fresh = yearWindow();
        double start = nowMs();
        hourOptions(fresh);
        compute.push_back(nowMs() - start);
        start = nowMs();
        hourOptions(fresh);
        cached.push_back(nowMs() - start);
    }
    reportSeries("a date's times and hours, worked out", compute, 0);
    reportSeries("a date's times and hours, kept", cached, 0);
    return 0;
}
