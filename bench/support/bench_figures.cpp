/*
 * Times, waits and prints for the page benches. A bench polls for a condition with the event loop
 * running, collects milliseconds, and has them reduced to a median or percentile and printed as
 * one line. A value must be strictly below its target to be "ok".
 */
#include "bench_figures.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace orvat::bench {

double nowMs()
{
    static const auto origin = std::chrono::steady_clock::now();
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now() - origin)
                      .count()) /
           1e6;
}

bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time, so one that already holds returns true without
    // running the loop.
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        // Each pass runs events for about 2 ms, which lets the awaited work advance without a busy
        // loop.
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The index is p times the count, rounded down and capped at the last: 50 values at 0.95 give
    // 47, the 48th smallest, and p = 1 gives the largest.
    return values[size_t(std::min<double>(double(values.size() - 1), p * double(values.size())))];
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void report(const char *name, double value, double target, const char *unit)
{
    if (target > 0)
        std::printf("%-62s %10.3f %s  (target < %.1f %s) %s\n", name, value, unit, target, unit,
                    value < target ? "ok" : "OVER");
    else
        std::printf("%-62s %10.3f %s\n", name, value, unit);
}

void reportSeries(const char *name, const std::vector<double> &values, double target)
{
    if (values.empty()) {
        std::printf("%-62s no figure (every run failed)\n", name);
        return;
    }
    const double mid = median(values);
    const double worst = *std::max_element(values.begin(), values.end());
    if (target > 0)
        std::printf("%-62s median %8.2f ms, max %8.2f ms  (target < %.0f ms) %s\n", name, mid,
                    worst, target, mid < target ? "ok" : "OVER");
    else
        std::printf("%-62s median %8.2f ms, max %8.2f ms\n", name, mid, worst);
}

} // namespace orvat::bench
