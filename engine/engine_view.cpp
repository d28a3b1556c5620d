#include "engine_view.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace orvat {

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
            // After this paint pass has been flushed to the screen.
            QTimer::singleShot(0, this, [this] {
                if (m_firstFrameSeen)
                    return;
                m_firstFrameSeen = true;
                emit firstFrame();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvat
