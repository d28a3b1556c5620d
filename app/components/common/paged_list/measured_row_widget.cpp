/*
 * Answers height queries from the stored figure and watches layout requests, its own and those of
 * filtered content, to notice when that figure no longer fits. Both paths meet in
 * scheduleHeightCheck(), which measures later and emits heightWanted; nothing is resized or stored
 * here.
 */
#include "measured_row_widget.h"

#include <QEvent>

namespace orvat {

MeasuredRowWidget::MeasuredRowWidget(int fallbackWidth, QWidget *parent)
    : QWidget(parent)
    , m_fallbackWidth(fallbackWidth)
{
}

int MeasuredRowWidget::heightForWidth(int width) const
{
    const Measure measured = measure();
    // A stored height of 0 counts as not measured, so the content is asked.
    if (measured.width == width && measured.height > 0)
        return measured.height;
    return contentHeight(width);
}

QSize MeasuredRowWidget::sizeHint() const
{
    const int w = width() > 0 ? width() : m_fallbackWidth;
    return {w, heightForWidth(w)};
}

bool MeasuredRowWidget::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        scheduleHeightCheck();
    return QWidget::event(event);
}

bool MeasuredRowWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        scheduleHeightCheck();
    return QWidget::eventFilter(watched, event);
}

void MeasuredRowWidget::scheduleHeightCheck()
{
    if (m_heightCheckScheduled || !remeasuresItself())
        return;
    m_heightCheckScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so a layout request raised while measuring or by a heightWanted slot
            // can queue another check.
            m_heightCheckScheduled = false;
            // Tested again because the row may have been hidden or rebound since the check was
            // queued.
            if (!isVisible() || !remeasuresItself() || width() <= 0)
                return;
            // Not heightForWidth(), which would return the stored figure under test.
            const int wanted = contentHeight(width());
            if (wanted != height())
                emit heightWanted(measure().key, width(), wanted);
        },
        Qt::QueuedConnection);
}

} // namespace orvat
