/*
 * Keeps a mouse-transparent widget as large as its parent and on top of its siblings, by watching
 * the parent's resize and child-added events, and finds the outermost such widget from inside.
 */
#include "orvat_toast_host.h"

#include "framework/routing/overlay_layer.h"

#include <QEvent>

namespace orvat {

OrvatToastHost::OrvatToastHost(QWidget *over)
    : QWidget(over)
    , m_layer(new OverlayLayer(this))
{
    setObjectName(QStringLiteral("orvat-toast-host"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(over->rect());
    over->installEventFilter(this);
    raise();
}

OrvatToastHost *OrvatToastHost::around(const QWidget *widget)
{
    // The walk goes on to the top of the parent chain, so with one host over a page and another
    // over the root, the root's is returned.
    OrvatToastHost *outermost = nullptr;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *host = w->findChild<OrvatToastHost *>(QString(), Qt::FindDirectChildrenOnly))
            outermost = host;
    }
    return outermost;
}

bool OrvatToastHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise(); // a widget added later would stack above the toasts
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvat
