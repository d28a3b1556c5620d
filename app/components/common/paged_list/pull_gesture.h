#pragma once

#include "app/components/common/detail/clock_animation.h"
#include "framework/async/timer_handle.h"

#include <functional>

class QScrollBar;
class QWheelEvent;

namespace orvat {

class OrvatRefreshIndicator;

// The kit's pull to refresh, shared by every list that offers it: the wheel
// turned up at the top (or a drag there) pulls the refresh mark down, a full
// pull asks for a refresh, and a pull left short springs back after 300 ms of
// the clock. The view keeps the indicator; the gesture only moves it.
class PullGesture
{
public:
    static constexpr int pullDistance = 80;

    PullGesture(AnimationClock &clock, OrvatRefreshIndicator *indicator,
                std::function<void()> onPulled);
    ~PullGesture();
    PullGesture(const PullGesture &) = delete;
    PullGesture &operator=(const PullGesture &) = delete;

    // Pulls by `pixels` (negative lets go); nothing while a refresh shows.
    void pull(qreal pixels);
    // Lets go without refreshing.
    void end();
    bool isPulling() const { return m_pulled > 0; }

    // A vertical wheel over a list scrolled by `bar`. True when the wheel is
    // the gesture's (turned up at the top; `canPull` false swallows it there
    // without pulling); false when the list should scroll, having let go.
    bool wheel(QWheelEvent *event, const QScrollBar *bar, bool canPull = true);
    // The wheel's vertical distance in px, positive upwards.
    static int wheelPixels(const QWheelEvent *event);

private:
    AnimationClock &m_clock;
    OrvatRefreshIndicator *m_indicator;
    std::function<void()> m_onPulled;
    TimerHandle m_reset;
    qreal m_pulled = 0;
};

} // namespace orvat
