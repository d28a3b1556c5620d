/*
 * Filters a widget's events to keep a hover flag and a ring flag, and lets the widget still
 * receive the events it watches.
 */
#include "hover_focus_ring.h"

#include "focus_ring.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

namespace orvat {

HoverFocusRing::HoverFocusRing(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    widget->installEventFilter(this);
}

bool HoverFocusRing::ringShown() const
{
    return m_ring && m_widget->hasFocus();
}

bool HoverFocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        m_ring = focusRingAfter(*static_cast<QFocusEvent *>(event), m_ring);
        break;
    case QEvent::Enter:
        m_hovered = true;
        break;
    case QEvent::Leave:
        m_hovered = false;
        break;
    default:
        // Leaving here skips the update() below. Paint events pass through this filter too, and
        // asking for a repaint on each of them would never end.
        return false;
    }
    m_widget->update();
    return false;
}

bool isActivationKey(const QKeyEvent &event)
{
    const int key = event.key();
    // Keypad Enter carries KeypadModifier, so that flag is masked out, while Ctrl+Return still
    // fails the test.
    return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
           !event.isAutoRepeat() && !(event.modifiers() & ~Qt::KeypadModifier);
}

} // namespace orvat
