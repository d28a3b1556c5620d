/*
 * Builds repeating timers and awaitable sleeps on a clock's singleShot, and supplies the real
 * clock on QTimer. A repeat arms a new single shot at each tick, while a sleep suspends its
 * coroutine until the timer or the token resumes it. Both hold the clock by plain pointer or
 * reference, so it must outlive them.
 */
#include "clock.h"

#include <QElapsedTimer>
#include <QTimeZone>
#include <QObject>
#include <QTimer>

#include <coroutine>

namespace orvat {

QDateTime Clock::nowUtc() const
{
    return QDateTime::fromMSecsSinceEpoch(epochMillis(), Qt::UTC);
}

namespace {
struct RepeatState
{
    Clock *clock;
    std::chrono::milliseconds interval;
    std::function<void()> callback;
    TimerHandle current;
    bool stopped = false;

    void arm(const std::shared_ptr<RepeatState> &self)
    {
        // Weak, so a pending shot does not by itself keep the repeat state alive.
        std::weak_ptr<RepeatState> weak = self;
        current = clock->singleShot(interval, [weak] {
            auto s = weak.lock();
            if (!s || s->stopped)
                return;
            // Re-arming first lets a callback that cancels the repeat stop the next shot too. It
            // also keeps the period steady: at 100 ms, a 30 ms callback starts about every 100 ms,
            // not 130.
            s->arm(s);
            s->callback();
        });
    }
};
} // namespace

TimerHandle Clock::repeating(std::chrono::milliseconds interval, std::function<void()> callback)
{
    auto state = std::make_shared<RepeatState>();
    state->clock = this;
    state->interval = interval;
    state->callback = std::move(callback);
    state->arm(state);
    // The handle owns the repeat state; cancelling stops the chain.
    return TimerHandle([state] {
        state->stopped = true;
        state->current.cancel();
    });
}

namespace {
class SleepAwaiter
{
public:
    SleepAwaiter(Clock &clock, std::chrono::milliseconds delay, CancellationToken token)
        : m_clock(clock)
        , m_delay(delay)
        , m_token(std::move(token))
    {}

    bool await_ready()
    {
        if (m_token.isCancelled()) {
            m_reason = m_token.reason();
            return true;
        }
        return false;
    }

    void await_suspend(std::coroutine_handle<> handle)
    {
        // Shared by the timer and token callbacks so that only the first resumes the coroutine;
        // kept outside the awaiter, which may be gone once the coroutine runs on.
        auto resumed = std::make_shared<bool>(false);
        m_timer = m_clock.singleShot(m_delay, [handle, resumed] {
            if (*resumed)
                return;
            *resumed = true;
            handle.resume();
        });
        m_callbackId = m_token.onCancel([this, handle, resumed](CancellationReason reason) {
            if (*resumed)
                return;
            *resumed = true;
            // Store the reason and stop the timer before resuming: await_resume reads the reason,
            // and the awaiter may no longer exist when resume() returns.
            m_reason = reason;
            m_timer.cancel();
            handle.resume();
        });
    }

    void await_resume()
    {
        // Also reached when the sleep never suspended; the id is then 0, which no stored callback
        // has.
        m_token.removeCallback(m_callbackId);
        if (m_reason != CancellationReason::None)
            throw CancelledException(m_reason);
    }

private:
    Clock &m_clock;
    std::chrono::milliseconds m_delay;
    CancellationToken m_token;
    TimerHandle m_timer;
    int m_callbackId = 0;
    CancellationReason m_reason = CancellationReason::None;
};
} // namespace

QCoro::Task<> Clock::sleep(std::chrono::milliseconds delay, CancellationToken token)
{
    co_await SleepAwaiter(*this, delay, std::move(token));
}

struct SystemClock::Private
{
    QObject timerOwner;
    QElapsedTimer monotonic;
};

SystemClock::SystemClock()
    : d(std::make_unique<Private>())
{
    d->monotonic.start();
}

SystemClock::~SystemClock() = default;

qint64 SystemClock::epochMicros() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::chrono::nanoseconds SystemClock::monotonic() const
{
    return std::chrono::nanoseconds(d->monotonic.nsecsElapsed());
}

TimerHandle SystemClock::singleShot(std::chrono::milliseconds delay,
                                    std::function<void()> callback)
{
    auto timer = new QTimer(&d->timerOwner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // The timer is deleted with the clock, which turns this pointer null, so a late cancel does
    // nothing.
    QPointer<QTimer> guard(timer);
    TimerHandle handle([guard] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    });
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, handle, cb = std::move(callback)] {
                         handle.markDone();
                         // Deferred because the timer is still emitting its timeout signal here.
                         timer->deleteLater();
                         cb();
                     });
    timer->start(delay);
    return handle;
}

} // namespace orvat
