/*
 * Sends a report after a short delay, one at a time for each reporter. request() marks a report as
 * owed, wakeState() arms the timer when reporting is allowed, flush() starts the run, and run()
 * decides by its outcome whether another is due. The state sits in a shared_ptr, so a running
 * report can finish after the reporter is destroyed.
 */
#include "c2c_read_reporter.h"

#include "framework/async/spawn.h"

namespace orvat {

struct C2cReadReporter::State
{
    std::shared_ptr<Clock> clock;
    CanReport canReport;
    Report report;
    bool pending = false;
    bool inFlight = false;
    // Notes a wake during a running report; it is consulted only if that report fails.
    bool reRequested = false;
    bool disposed = false;
    TimerHandle timer;
};

C2cReadReporter::C2cReadReporter(std::shared_ptr<Clock> clock, CanReport canReport, Report report)
    : m_state(std::make_shared<State>())
{
    m_state->clock = std::move(clock);
    m_state->canReport = std::move(canReport);
    m_state->report = std::move(report);
}

C2cReadReporter::~C2cReadReporter()
{
    dispose();
}

void C2cReadReporter::request()
{
    if (m_state->disposed)
        return;
    m_state->pending = true;
    wakeState(m_state);
}

void C2cReadReporter::wake()
{
    wakeState(m_state);
}

void C2cReadReporter::dispose()
{
    m_state->disposed = true;
    m_state->timer.cancel();
    m_state->timer = {};
}

bool C2cReadReporter::isDisposed() const
{
    return m_state->disposed;
}

void C2cReadReporter::wakeState(const std::shared_ptr<State> &state)
{
    if (state->disposed)
        return;
    if (state->inFlight) {
        // Served by one more report once the running one ends.
        if (state->canReport())
            state->reRequested = true;
        return;
    }
    // An active timer already covers further requests: three within one delay lead to one report.
    if (!state->pending || state->timer.isActive() || !state->canReport())
        return;
    // Weak, because the state owns the timer and a strong capture would let the two keep each
    // other alive.
    std::weak_ptr<State> weak = state;
    state->timer = state->clock->singleShot(kDelay, [weak] {
        const auto locked = weak.lock();
        if (!locked)
            return;
        locked->timer = {};
        flush(locked);
    });
}

void C2cReadReporter::flush(const std::shared_ptr<State> &state)
{
    // Tested again, since things may have changed during the delay. If reporting is not allowed
    // now, pending stays set for a later wake().
    if (state->disposed || state->inFlight || !state->pending || !state->canReport())
        return;
    state->pending = false;
    state->inFlight = true;
    state->reRequested = false;
    spawn(run(state), QStringLiteral("c2c read report"));
}

QCoro::Task<> C2cReadReporter::run(std::shared_ptr<State> state)
{
    bool succeeded = false;
    try {
        const bool answer = co_await state->report();
        succeeded = answer;
    } catch (...) {
        succeeded = false;
    }
    state->inFlight = false;
    if (state->disposed)
        co_return;
    // flush() cleared pending, so this arms a timer only if request() was called during the run.
    if (succeeded) {
        wakeState(state);
        co_return;
    }
    // A request that came meanwhile retries now; otherwise the next one does.
    const bool requestedMeanwhile = state->pending || state->reRequested;
    // Set only after the test above, which must see just the requests made during the run. The
    // failed report is now owed again.
    state->pending = true;
    if (requestedMeanwhile)
        wakeState(state);
}

} // namespace orvat
