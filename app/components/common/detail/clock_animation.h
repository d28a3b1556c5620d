#pragma once

#include "framework/async/clock.h"

#include <QEasingCurve>
#include <chrono>
#include <functional>
#include <memory>

namespace orvat {

// The ease-out cubic curve (0.215, 0.61, 0.355, 1) of page and tab moves.
QEasingCurve orvatEaseOutCubic();

// The clock a widget animates on: the one it was given, or else a system clock
// of its own, made on first use.
class AnimationClock
{
public:
    AnimationClock();
    ~AnimationClock();

    Clock &get();
    void set(Clock *clock);

private:
    Clock *m_given = nullptr;
    std::unique_ptr<Clock> m_own;
};

// Moves a value from one number to another over a duration, a frame about
// every 16 ms of the clock, so widgets animate in real time while tests step a
// VirtualClock instead of waiting.
class ClockAnimation
{
public:
    using Step = std::function<void(qreal value)>;

    ClockAnimation() = default;
    ~ClockAnimation();
    ClockAnimation(const ClockAnimation &) = delete;
    ClockAnimation &operator=(const ClockAnimation &) = delete;

    // Replaces any running animation. `step` gets each frame's value, the last
    // one exactly `to`; a zero duration steps to `to` at once.
    void start(Clock &clock, qreal from, qreal to, std::chrono::milliseconds duration,
               const QEasingCurve &curve, Step step);
    void stop();
    bool isRunning() const;
    qreal target() const { return m_to; }

private:
    void frame();

    Clock *m_clock = nullptr;
    TimerHandle m_timer;
    std::chrono::nanoseconds m_startedAt{0};
    std::chrono::milliseconds m_duration{0};
    QEasingCurve m_curve;
    qreal m_from = 0;
    qreal m_to = 0;
    Step m_step;
};

} // namespace orvat
