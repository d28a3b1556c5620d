/*
 * Turns the arrow, Home and End keys into signed row steps for moveFocusBy(), and scrolls a row
 * into view when it gains the focus.
 */
#include "focus_row_button.h"

#include <QKeyEvent>
#include <QScrollArea>

namespace orvat {

namespace {
// Larger than a real list, so implementations of moveFocusBy() must cope with steps far past
// either end.
constexpr int edgeStep = 1000000;
} // namespace

void FocusRowButton::keyPressEvent(QKeyEvent *event)
{
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Down:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Home:
        step = -edgeStep;
        break;
    case Qt::Key_End:
        step = edgeStep;
        break;
    default:
        break;
    }
    // A key with a modifier flag, or one that moveFocusBy() turns down, goes on to the button's
    // own handling.
    if (step && event->modifiers() == Qt::NoModifier && moveFocusBy(step)) {
        event->accept();
        return;
    }
    FocusRingButton::keyPressEvent(event);
}

void FocusRowButton::focusInEvent(QFocusEvent *event)
{
    FocusRingButton::focusInEvent(event);
    // Keep the focused row in view inside the scrolled list.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            // The loop stops at the nearest enclosing scroll area; outer ones are not moved.
            scroll->ensureWidgetVisible(this, 0, 0);
            break;
        }
    }
    update();
}

void FocusRowButton::focusOutEvent(QFocusEvent *event)
{
    FocusRingButton::focusOutEvent(event);
    update();
}

} // namespace orvat
