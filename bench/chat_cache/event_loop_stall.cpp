/*
 * Runs work on the calling thread between two 1 ms tickers that read one shared clock, one on that
 * thread and one on an idle thread, then compares their tick times. Long gaps of the idle ticker
 * become intervals that are subtracted from the calling thread's gaps. The idle ticker starts
 * first and stops last, so its record spans the whole measurement, and its ticks are read only
 * after its thread has ended.
 */
#include "event_loop_stall.h"

#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

namespace orvat::bench {

namespace {

// A gap of the idle ticker this long is a silence: its thread did not get to run.
constexpr qint64 kSilenceNs = 2'000'000;

// Notes the time of every turn of a 1 ms timer on its object's thread.
class Ticker : public QObject
{
public:
    explicit Ticker(const QElapsedTimer &clock)
        : m_clock(clock)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { m_ticks.push_back(m_clock.nsecsElapsed()); });
    }

    void start()
    {
        m_ticks.push_back(m_clock.nsecsElapsed());
        m_timer.start();
    }
    void stop()
    {
        m_timer.stop();
        // A closing tick, paired with the one in start(), so work that never turns the loop still
        // yields one gap as long as itself.
        m_ticks.push_back(m_clock.nsecsElapsed());
    }
    const std::vector<qint64> &ticks() const { return m_ticks; }

private:
    const QElapsedTimer &m_clock;
    // Being a child of the ticker, the timer moves along with it in moveToThread.
    QTimer m_timer{this};
    std::vector<qint64> m_ticks;
};

qint64 longestGap(const std::vector<qint64> &ticks)
{
    qint64 longest = 0;
    for (size_t i = 1; i < ticks.size(); ++i)
        longest = std::max(longest, ticks[i] - ticks[i - 1]);
    return longest;
}

std::vector<std::pair<qint64, qint64>> silences(const std::vector<qint64> &ticks)
{
    std::vector<std::pair<qint64, qint64>> out;
    for (size_t i = 1; i < ticks.size(); ++i) {
        if (ticks[i] - ticks[i - 1] >= kSilenceNs)
            out.emplace_back(ticks[i - 1], ticks[i]);
    }
    return out;
}

// The longest gap of `ticks` once the parts that fall in a silence are taken out.
qint64 longestOutsideSilences(const std::vector<qint64> &ticks,
                              const std::vector<std::pair<qint64, qint64>> &quiet)
{
    qint64 longest = 0;
    for (size_t i = 1; i < ticks.size(); ++i) {
        const qint64 from = ticks[i - 1];
        const qint64 to = ticks[i];
        qint64 gap = to - from;
        // Only the overlap is removed: a gap from 10 to 30 ms with a silence from 15 to 22 leaves
        // 13. For a silence elsewhere the difference is negative and clamped to 0.
        for (const auto &[start, end] : quiet)
            gap -= std::max<qint64>(0, std::min(to, end) - std::max(from, start));
        longest = std::max(longest, gap);
    }
    return longest;
}

} // namespace

StallFigures measureStall(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();

    QThread idleThread;
    auto *idle = new Ticker(clock);
    idle->moveToThread(&idleThread);
    idleThread.start();
    // A QTimer must be started and stopped on its own thread. Blocking until the call has run
    // means the idle ticker is already recording when the work begins.
    QMetaObject::invokeMethod(
        idle, [idle] { idle->start(); }, Qt::BlockingQueuedConnection);

    Ticker ui(clock);
    ui.start();
    work();
    ui.stop();

    QMetaObject::invokeMethod(
        idle, [idle] { idle->stop(); }, Qt::BlockingQueuedConnection);
    idleThread.quit();
    idleThread.wait();

    StallFigures figures;
    figures.longestGapMs = double(longestGap(ui.ticks())) / 1e6;
    figures.idleLongestGapMs = double(longestGap(idle->ticks())) / 1e6;
    figures.longestStallMs =
        double(longestOutsideSilences(ui.ticks(), silences(idle->ticks()))) / 1e6;
    delete idle;
    return figures;
}

} // namespace orvat::bench
