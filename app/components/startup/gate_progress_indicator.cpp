/*
 * Paints a spinner whose phase comes from elapsed time, so a late or dropped tick makes it jump
 * ahead and not slow down. The timer only asks for repaints, and the show and hide events start
 * and stop it.
 */
#include "gate_progress_indicator.h"

#include "app/components/common/paged_list/orvat_progress_spinner.h"
#include "app/constants/orvat_colors.h"

#include <QPainter>

namespace orvat {

GateProgressIndicator::GateProgressIndicator(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("progress_indicator"));
    setAccessibleName(QStringLiteral("正在加载"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // 16 ms between ticks gives about 60 repaints a second.
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_elapsed.start();
}

void GateProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = 28;
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(rect()).center());
    paintOrvatSpinner(painter, box, std::chrono::nanoseconds(m_elapsed.nsecsElapsed()),
                      OrvatColors::brand, 3);
}

void GateProgressIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_frames.start();
}

void GateProgressIndicator::hideEvent(QHideEvent *event)
{
    // Without this the timer would keep firing while nothing can be seen.
    m_frames.stop();
    QWidget::hideEvent(event);
}

} // namespace orvat
