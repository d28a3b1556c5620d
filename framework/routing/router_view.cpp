#include "router_view.h"

#include "navigator_stack.h"
#include "navigator_view.h"
#include "overlay_layer.h"
#include "page_record.h"
#include "router.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace orvat {

RouterView::RouterView(Router *router, QWidget *parent)
    : QWidget(parent)
    , m_router(router)
    , m_overlay(new OverlayLayer(this))
{
    setObjectName(QStringLiteral("router-view"));
    setProperty(kRouterProperty, QVariant::fromValue(QPointer<Router>(router)));
    setProperty(kNavigatorProperty,
                QVariant::fromValue(QPointer<NavigatorStack>(router->rootNavigator())));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new NavigatorView(router->rootNavigator(), this));
    // The mouse back button reaches the widget under the pointer first, which
    // may take it; watch for it before anyone does.
    qApp->installEventFilter(this);
}

void RouterView::keyPressEvent(QKeyEvent *event)
{
    const bool back = (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) ||
                      (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
    if (!back) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    backAction();
}

bool RouterView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (mouse->button() != Qt::BackButton || !widget || (widget != this && !isAncestorOf(widget)))
        return QWidget::eventFilter(watched, event);
    backAction();
    return true;
}

void RouterView::backAction()
{
    if (m_overlay->handleBack())
        return;
    if (m_router)
        m_router->back();
}

} // namespace orvat
