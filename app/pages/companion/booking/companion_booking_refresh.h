#pragma once

#include "framework/async/clock.h"

#include <chrono>
#include <functional>
#include <memory>

namespace orvat {

// What the booking page knows when its refresh timer ticks.
struct CompanionRefreshFacts
{
    bool appResumed = true;
    // The page's route is the router's current one (not covered).
    bool topRoute = true;
    bool bookingLoaded = false;
    bool bookingLoading = false;
    bool bookingFailed = false;
    bool runnerBusy = false;
    bool terminal = false;
};

// A tick reloads only a visible, settled, unfinished booking while this
// session's runner is idle, so a reload never races the page's own write.
bool companionRefreshTickDue(const CompanionRefreshFacts &facts);

// The page's periodic reload: every `interval` asks `facts` and calls
// `reload` when the tick is due. Stops when destroyed.
class CompanionRefreshTicker
{
public:
    static constexpr std::chrono::milliseconds kInterval{15'000};

    CompanionRefreshTicker(std::shared_ptr<Clock> clock,
                           std::function<CompanionRefreshFacts()> facts,
                           std::function<void()> reload,
                           std::chrono::milliseconds interval = kInterval);
    ~CompanionRefreshTicker();

    CompanionRefreshTicker(const CompanionRefreshTicker &) = delete;
    CompanionRefreshTicker &operator=(const CompanionRefreshTicker &) = delete;

private:
    void tick();

    std::shared_ptr<Clock> m_clock;
    std::function<CompanionRefreshFacts()> m_facts;
    std::function<void()> m_reload;
    TimerHandle m_timer;
};

} // namespace orvat
