/*
 * Turns an arc by elapsed time instead of counting frames: showing starts a repeating timer on the
 * image clock, each tick derives the angle and asks for a repaint, and hiding cancels the timer. A
 * late tick therefore jumps ahead and the speed stays the same.
 */
#include "orvat_image_spinner.h"

#include "image_clock_provider.h"

#include <QPainter>
#include <cmath>

namespace orvat {

namespace {
using namespace std::chrono_literals;
constexpr auto kFrame = 16ms;
constexpr qreal kTurnMillis = 1000; // one full turn
} // namespace

OrvatImageSpinner::OrvatImageSpinner(QColor color, int diameter, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_diameter(diameter)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

OrvatImageSpinner::~OrvatImageSpinner()
{
    // The timer's callback captures this.
    m_timer.cancel();
}

void OrvatImageSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_clock)
        m_clock = imageClockFor(this);
    m_startedAt = m_clock->monotonic();
    // A second show event replaces the running timer and restarts the turn from 0.
    m_timer.cancel();
    m_timer = m_clock->repeating(kFrame, [this] { frame(); });
}

void OrvatImageSpinner::hideEvent(QHideEvent *event)
{
    m_timer.cancel();
    QWidget::hideEvent(event);
}

void OrvatImageSpinner::frame()
{
    const qreal elapsed =
        std::chrono::duration<qreal, std::milli>(m_clock->monotonic() - m_startedAt).count();
    // After 1250 ms the turn is 450 degrees, which wraps to 90.
    m_angle = std::fmod(elapsed / kTurnMillis * 360.0, 360.0);
    update();
}

void OrvatImageSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = std::max(2.0, m_diameter / 10.0);
    // Shrunk by the stroke, half of which lies outside the circle: a diameter of 20 gives a circle
    // of 18.
    QRectF circle(0, 0, m_diameter - stroke, m_diameter - stroke);
    circle.moveCenter(QRectF(rect()).center());
    QPen track(QColor(m_color.red(), m_color.green(), m_color.blue(), 56), stroke);
    painter.setPen(track);
    painter.drawEllipse(circle);
    QPen arc(m_color, stroke);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt angles run counter-clockwise in 1/16 degree; the arc turns clockwise.
    painter.drawArc(circle, int((90 - m_angle) * 16), -100 * 16);
}

} // namespace orvat
