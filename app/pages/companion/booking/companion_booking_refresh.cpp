/*
 * Reloads a booking periodically, asking for current facts on every tick and skipping the reload
 * unless all conditions hold.
 */
#include "companion_booking_refresh.h"

namespace orvat {

bool companionRefreshTickDue(const CompanionRefreshFacts &facts)
{
    return facts.appResumed && facts.topRoute && facts.bookingLoaded && !facts.bookingLoading &&
           !facts.bookingFailed && !facts.runnerBusy && !facts.terminal;
}

CompanionRefreshTicker::CompanionRefreshTicker(std::shared_ptr<Clock> clock,
                                               std::function<CompanionRefreshFacts()> facts,
                                               std::function<void()> reload,
                                               std::chrono::milliseconds interval)
    : m_clock(std::move(clock))
    , m_facts(std::move(facts))
    , m_reload(std::move(reload))
{
    // Started last, once the callbacks that tick() uses are in place.
    m_timer = m_clock->repeating(interval, [this] { tick(); });
}

CompanionRefreshTicker::~CompanionRefreshTicker()
{
    // The timer's callback captures this, so it must not outlive the ticker.
    m_timer.cancel();
}

void CompanionRefreshTicker::tick()
{
    // A skipped tick is not made up later; the next one asks again.
    if (companionRefreshTickDue(m_facts()))
        m_reload();
}

} // namespace orvat
