#pragma once

#include "framework/async/clock.h"
#include "framework/async/timer_handle.h"
#include "primary_tab_boundary_swipe.h"

#include <chrono>
#include <functional>
#include <memory>

namespace orvat {

// One sideways gesture over a page with inner tabs (a wheel turned sideways,
// or a mouse drag), fed to the boundary swipe as a single drag: the first
// move starts it, every move pulls past the edge, and it ends when the
// gesture says so or after `idle` without a move; the boundary then decides
// whether the neighbouring primary tab takes over.
class SidewaysSwipe
{
public:
    static constexpr std::chrono::milliseconds idle{150};

    // `editing` as the boundary swipe takes it; `handOver` asks the shell to
    // switch primary tabs.
    SidewaysSwipe(std::shared_ptr<Clock> clock, std::function<bool()> editing,
                  PrimaryTabBoundarySwipe::Callback handOver);
    ~SidewaysSwipe();

    bool active() const { return m_active; }
    // How far the gesture moved since it began (0 before it did).
    qreal dragged() const { return m_active ? m_dragged : 0; }

    // A move of `delta` px while inner tab `position` of [`first`, `last`] shows.
    void move(qreal delta, bool ended, int position, int first, int last);
    // The gesture is over: the boundary decides.
    void end();
    // The page took the gesture itself (an inner tab switched): nothing hands over.
    void cancel();

private:
    HorizontalScrollEvent event(HorizontalScrollEvent::Kind kind) const;

    std::shared_ptr<Clock> m_clock;
    PrimaryTabBoundarySwipe m_boundary;
    PrimaryTabBoundarySwipe::Callback m_handOver;
    TimerHandle m_idle;
    bool m_active = false;
    qreal m_dragged = 0;
    int m_position = 0;
    int m_first = 0;
    int m_last = 0;
};

} // namespace orvat
