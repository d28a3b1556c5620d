#pragma once

#include "framework/async/clock.h"

#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// Tells the IM service that the viewer has read a conversation: at most one
// report per 150 ms, never two at once. Requests that come while a report runs
// are served by one more report after it.
class C2cReadReporter
{
public:
    // Whether a report may be made now (the page is shown, connected, ...).
    using CanReport = std::function<bool()>;
    // Makes the report; answers whether it succeeded (throwing counts as failure).
    using Report = std::function<QCoro::Task<bool>()>;

    static constexpr std::chrono::milliseconds kDelay{150};

    C2cReadReporter(std::shared_ptr<Clock> clock, CanReport canReport, Report report);
    ~C2cReadReporter();

    C2cReadReporter(const C2cReadReporter &) = delete;
    C2cReadReporter &operator=(const C2cReadReporter &) = delete;

    // Asks for a report; ignored after dispose().
    void request();
    // Starts a waiting report once reporting is allowed again (the page came back).
    void wake();
    // Cancels the timer; every later call does nothing and a running report
    // is not followed by another.
    void dispose();

    bool isDisposed() const;

private:
    struct State;
    static void wakeState(const std::shared_ptr<State> &state);
    static void flush(const std::shared_ptr<State> &state);
    static QCoro::Task<> run(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace orvat
