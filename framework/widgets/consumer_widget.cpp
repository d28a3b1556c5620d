#include "consumer_widget.h"

#include <QEvent>

namespace orvat {

ConsumerWidget::ConsumerWidget(QWidget *parent)
    : QWidget(parent)
    , m_watcher(this, [this] { rebuild(); })
{
    m_watcher.scheduleUpdate();
}

bool ConsumerWidget::event(QEvent *event)
{
    // Polish comes before the first show: show the right content from the first frame.
    if (event->type() == QEvent::Polish && !m_watcher.hasUpdated())
        m_watcher.updateNow();
    return QWidget::event(event);
}

} // namespace orvat
