#pragma once

#include "cancellation_token.h"
#include "timer_handle.h"

#include <QDateTime>
#include <qcoro/qcorotask.h>

#include <chrono>

namespace orvat {

// Wall time, monotonic time and timers, injectable so tests never sleep.
// Wall time may jump (the user sets the clock); monotonic time never does.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual qint64 epochMicros() const = 0;
    virtual std::chrono::nanoseconds monotonic() const = 0;
    // Runs `callback` once after `delay`, on the UI thread.
    virtual TimerHandle singleShot(std::chrono::milliseconds delay,
                                   std::function<void()> callback) = 0;

    qint64 epochMillis() const { return epochMicros() / 1000; }
    QDateTime nowUtc() const;

    // Runs `callback` every `interval` until the handle is cancelled.
    TimerHandle repeating(std::chrono::milliseconds interval, std::function<void()> callback);

    // Resumes after `delay`; throws CancelledException when `token` is cancelled first.
    QCoro::Task<> sleep(std::chrono::milliseconds delay, CancellationToken token = {});
};

// The real clock, timers on QTimer.
class SystemClock final : public Clock
{
public:
    SystemClock();
    ~SystemClock() override;

    qint64 epochMicros() const override;
    std::chrono::nanoseconds monotonic() const override;
    TimerHandle singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace orvat
