/*
 * Adds up upward distance into a pull, moves the refresh indicator along and calls back when the
 * pull is full. wheel() feeds pull() or end(), and a pull that stays short restarts a timer that
 * calls end(). That timer's callback holds `this`, so the destructor cancels it.
 */
#include "pull_gesture.h"

#include "orvat_refresh_indicator.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace orvat {

namespace {

constexpr int pullPerWheelNotch = 40;
constexpr auto pullIdleReset = std::chrono::milliseconds(300);

} // namespace

PullGesture::PullGesture(AnimationClock &clock, OrvatRefreshIndicator *indicator,
                         std::function<void()> onPulled)
    : m_clock(clock)
    , m_indicator(indicator)
    , m_onPulled(std::move(onPulled))
{
}

PullGesture::~PullGesture()
{
    m_reset.cancel();
}

void PullGesture::pull(qreal pixels)
{
    if (m_indicator->isRefreshing())
        return;
    // Clamped at zero, so pushing back too far leaves no debt for the next pull.
    m_pulled = std::max<qreal>(0, m_pulled + pixels);
    m_reset.cancel();
    if (m_pulled >= pullDistance) {
        // Cleared before the callback, so the next pull starts from nothing.
        m_pulled = 0;
        m_indicator->setPull(1);
        if (m_onPulled)
            m_onPulled();
        // Whoever refreshes shows the spinner; otherwise the mark goes back.
        if (!m_indicator->isRefreshing())
            m_indicator->setPull(0);
        return;
    }
    // The indicator takes a fraction: 40 of 80 pixels is 0.5.
    m_indicator->setPull(m_pulled / pullDistance);
    m_reset = m_clock.get().singleShot(pullIdleReset, [this] { end(); });
}

void PullGesture::end()
{
    m_reset.cancel();
    m_pulled = 0;
    m_indicator->setPull(0);
}

int PullGesture::wheelPixels(const QWheelEvent *event)
{
    // Without pixel deltas, a notch of 120 gives 40 pixels, so two notches make a full pull.
    return event->pixelDelta().isNull() ? event->angleDelta().y() * pullPerWheelNotch / 120
                                        : event->pixelDelta().y();
}

bool PullGesture::wheel(QWheelEvent *event, const QScrollBar *bar, bool canPull)
{
    const int dy = wheelPixels(event);
    if (dy > 0 && bar->value() <= bar->minimum()) {
        // A fling that runs into the top is not a pull.
        if (canPull && event->phase() != Qt::ScrollMomentum)
            pull(dy);
        // Accepted even when nothing is pulled, so that a parent doesn't scroll instead.
        event->accept();
        return true;
    }
    if (m_pulled > 0)
        end();
    return false;
}

} // namespace orvat
