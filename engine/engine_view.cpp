#include "engine_view.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace orvat {

namespace {
const QEvent::Type kFirstFrameEvent = QEvent::Type(QEvent::registerEventType());
} // namespace

EngineView::EngineView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("engine_view"));
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void EngineView::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void EngineView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Any widget of our window may be the first one painted, and an opaque child
    // covering the view means the view itself may never get a paint event; so
    // watch paints application-wide until the first one in our window.
    if (!m_firstFrameSeen && !m_watchingPaints) {
        m_watchingPaints = true;
        qApp->installEventFilter(this);
    }
}

bool EngineView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && m_watchingPaints) {
        auto widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == window()) {
            m_watchingPaints = false;
            qApp->removeEventFilter(this);
            // Right after this paint pass has been flushed, ahead of the work
            // already queued (at normal priority), which a timer would wait for.
            QCoreApplication::postEvent(this, new QEvent(kFirstFrameEvent), Qt::HighEventPriority);
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool EngineView::event(QEvent *event)
{
    if (event->type() != kFirstFrameEvent)
        return QWidget::event(event);
    if (!m_firstFrameSeen) {
        m_firstFrameSeen = true;
        emit firstFrame();
    }
    return true;
}

} // namespace orvat
