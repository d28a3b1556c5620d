#include "router_view.h"

#include "framework/widgets/keyboard_focus_area.h"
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
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return QWidget::eventFilter(watched, event);
    if (mouse->button() == Qt::BackButton) {
        backAction();
        return true;
    }
    if (event->spontaneous())
        takeClickFocus(widget, mouse);
    return QWidget::eventFilter(watched, event);
}

void RouterView::takeClickFocus(QWidget *receiver, const QMouseEvent *press)
{
    // The application has already given the focus to the first widget from
    // the one under the pointer up that takes it on a click; this view stands
    // last in that line. A press nothing took reaches the parents too.
    QWidget *under = receiver->childAt(press->position().toPoint());
    QWidget *pressed = under ? under : receiver;
    QWidget *focused = QApplication::focusWidget();
    if (focused && (focused == pressed || focused->isAncestorOf(pressed)))
        return;
    if (keepsFocusOnClick(pressed))
        return;
    setFocus(Qt::MouseFocusReason);
}

void RouterView::backAction()
{
    if (m_overlay->handleBack())
        return;
    if (m_router)
        m_router->back();
}

} // namespace orvat
