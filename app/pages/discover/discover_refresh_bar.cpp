/*
 * Draws an endless progress bar whose position comes from elapsed clock time, not from counted
 * frames. setRunning() notes the start and runs a repeating timer that merely asks for repaints;
 * paintEvent() works out where the segment stands. Stopping hides the bar and cancels the timer.
 */
#include "discover_refresh_bar.h"

#include "app/constants/orvat_colors.h"
#include "framework/async/clock.h"

#include <QPainter>
#include <cmath>

namespace orvat {

namespace {

constexpr auto frame = std::chrono::milliseconds(16);
constexpr double sweepSeconds = 1.2;
constexpr double segmentShare = 0.3;

} // namespace

DiscoverRefreshBar::DiscoverRefreshBar(std::shared_ptr<Clock> clock, QWidget *parent)
    : QWidget(parent)
    , m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("discover-refresh-progress"));
    setAccessibleName(QStringLiteral("正在刷新"));
    setFixedHeight(barHeight);
    hide();
}

DiscoverRefreshBar::~DiscoverRefreshBar()
{
    // The timer's callback captures this, so it has to stop before the widget goes.
    m_frames.cancel();
}

void DiscoverRefreshBar::setRunning(bool running)
{
    // Without this check a second setRunning(true) would restart a sweep in progress.
    if (running == m_running)
        return;
    m_running = running;
    setVisible(running);
    m_frames.cancel();
    if (!running)
        return;
    m_start = m_clock->monotonic();
    m_frames = m_clock->repeating(frame, [this] { update(); });
}

QSize DiscoverRefreshBar::sizeHint() const
{
    return {100, barHeight};
}

void DiscoverRefreshBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), OrvatColors::brandTint);
    const double seconds =
        std::chrono::duration<double>(m_clock->monotonic() - m_start).count();
    const double phase = std::fmod(seconds / sweepSeconds, 1.0);
    const double segment = width() * segmentShare;
    // The segment enters and leaves fully out of sight: at width 100 it is 30 wide and its left
    // edge runs from -30 to 100, standing at 35 halfway through, after 0.6 s.
    const double left = -segment + phase * (width() + segment);
    painter.fillRect(QRectF(left, 0, segment, height()), OrvatColors::brand);
}

} // namespace orvat
