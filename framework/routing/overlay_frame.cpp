/*
 * Draws the barrier of a modal entry and turns clicks, keys and Tab presses into entry or layer
 * calls. A barrier click goes to the entry, while back actions go through the layer, which picks
 * the modal that answers. For a non-modal entry, input falls through to the plain QWidget
 * handling.
 */
#include "overlay_frame.h"

#include "overlay_entry.h"
#include "overlay_layer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orvat {

OverlayFrame::OverlayFrame(OverlayEntry *entry, QWidget *host)
    : QWidget(host)
    , m_entry(entry)
{
    setObjectName(QStringLiteral("overlay-entry"));
    const OverlayOptions &options = entry->options();
    if (options.input == OverlayInput::PassThrough)
        setAttribute(Qt::WA_TransparentForMouseEvents);
    if (entry->isModal() && options.dismissOn.testFlag(DismissTrigger::BarrierClick))
        setAccessibleName(options.barrierLabel);
}

QList<QWidget *> OverlayFrame::focusableChildren() const
{
    QList<QWidget *> result;
    // The focus chain is a ring through the whole window, so the walk ends on returning to this
    // frame and skips widgets outside it.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w))
            continue;
        // isVisibleTo() ignores whether the frame itself is shown, so the list is also right while
        // the frame is hidden.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this))
            result << w;
    }
    return result;
}

bool OverlayFrame::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && m_entry)
        m_entry->layout();
    return QWidget::event(event);
}

bool OverlayFrame::eventFilter(QObject *watched, QEvent *event)
{
    // OverlayLayer::insert() installs this filter on the content, so a changed size hint there
    // places the entry again.
    if (event->type() == QEvent::LayoutRequest && m_entry && watched == m_entry->content())
        m_entry->layout();
    return QWidget::eventFilter(watched, event);
}

void OverlayFrame::paintEvent(QPaintEvent *)
{
    if (!m_entry || !m_entry->isModal() || m_entry->options().barrierColor.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_entry->options().barrierColor);
}

void OverlayFrame::mousePressEvent(QMouseEvent *event)
{
    if (!m_entry || !m_entry->isModal()) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Accepted even when nothing is dismissed, so the press does not travel on to the host.
    event->accept();
    if (event->button() == Qt::BackButton) {
        backAction();
        return;
    }
    const QWidget *content = m_entry->content();
    const bool onBarrier = !content || !content->geometry().contains(event->position().toPoint());
    if (onBarrier && m_entry->options().dismissOn.testFlag(DismissTrigger::BarrierClick))
        m_entry->requestDismiss();
}

void OverlayFrame::keyPressEvent(QKeyEvent *event)
{
    const bool back = (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) ||
                      (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
    if (!back || !m_entry || !m_entry->isModal()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    backAction();
}

void OverlayFrame::backAction()
{
    // Whatever modal this key reached, the back action belongs to the top one.
    if (m_entry && m_entry->m_layer)
        m_entry->m_layer->handleBack();
}

bool OverlayFrame::focusNextPrevChild(bool next)
{
    if (!m_entry || !m_entry->isModal() || m_entry->isDismissed())
        return QWidget::focusNextPrevChild(next);
    const QList<QWidget *> focusable = focusableChildren();
    // True reports the Tab as handled, which keeps the focus from leaving the modal when it has
    // nothing to focus.
    if (focusable.isEmpty())
        return true;
    const qsizetype count = focusable.size();
    const qsizetype current = focusable.indexOf(window()->focusWidget());
    // Adding count keeps the remainder from going negative: with 3 widgets, Shift+Tab on index 0
    // gives (0 - 1 + 3) % 3 = 2, and Tab on index 2 gives 6 % 3 = 0. When the focus is on none of
    // them, both directions start at 0.
    const qsizetype target = current < 0 ? 0 : (current + (next ? 1 : -1) + count) % count;
    focusable.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace orvat
