/*
 * Animates a number by comparing a clock's time with the time at which the animation began.
 * start() records the range and sets a repeating timer, frame() turns elapsed time into a value
 * for the step, and stop() cancels the timer and drops the step. Progress follows the time and not
 * a count of frames, so a late frame jumps ahead and does not stretch the duration.
 */
#include "clock_animation.h"

#include <algorithm>

namespace orvat {

QEasingCurve orvatEaseOutCubic()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return curve;
}

AnimationClock::AnimationClock() = default;
AnimationClock::~AnimationClock() = default;

Clock &AnimationClock::get()
{
    // A given clock is borrowed and must outlive its use here; set(nullptr) goes back to the owned
    // one.
    if (m_given)
        return *m_given;
    if (!m_own)
        m_own = std::make_unique<SystemClock>();
    return *m_own;
}

void AnimationClock::set(Clock *clock)
{
    m_given = clock;
}

ClockAnimation::~ClockAnimation()
{
    // The timer callback captures this object, so it has to be cancelled before the object goes.
    stop();
}

void ClockAnimation::start(Clock &clock, qreal from, qreal to, std::chrono::milliseconds duration,
                           const QEasingCurve &curve, Step step)
{
    stop();
    m_clock = &clock;
    m_from = from;
    m_to = to;
    m_duration = duration;
    m_curve = curve;
    m_step = std::move(step);
    m_startedAt = clock.monotonic();
    // Calls the step once, before start() returns, and sets no timer. It also keeps a zero
    // duration out of the division in frame().
    if (duration.count() <= 0 || from == to) {
        auto last = std::move(m_step);
        last(to);
        return;
    }
    m_timer = clock.repeating(std::chrono::milliseconds(16), [this] { frame(); });
}

void ClockAnimation::stop()
{
    m_timer.cancel();
    m_timer = {};
    m_step = nullptr;
}

bool ClockAnimation::isRunning() const
{
    return bool(m_step);
}

void ClockAnimation::frame()
{
    const auto elapsed = m_clock->monotonic() - m_startedAt;
    // Both counts are in nanoseconds: 50 ms into a 200 ms animation gives 0.25. The clamp keeps a
    // late frame from passing 1.
    const qreal progress = std::clamp(
        qreal(elapsed.count()) / qreal(std::chrono::nanoseconds(m_duration).count()), 0.0, 1.0);
    if (progress >= 1.0) {
        // Stop first: the last step may start another animation on this object.
        auto last = std::move(m_step);
        stop();
        last(m_to);
        return;
    }
    m_step(m_from + (m_to - m_from) * m_curve.valueForProgress(progress));
}

} // namespace orvat
