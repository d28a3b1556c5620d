/*
 * Maps the reason carried by a focus event to a change of the keyboard focus ring, then applies
 * that change to the flag the caller passes in; no state is kept here.
 */
#include "focus_ring.h"

#include <QFocusEvent>

namespace orvat {

FocusRingChange focusRingChange(const QFocusEvent &event)
{
    switch (event.reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return FocusRingChange::Keep;
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        // These reasons also come with focus-out events, so tabbing away from a widget hides its
        // ring.
        return event.gotFocus() ? FocusRingChange::Show : FocusRingChange::Hide;
    default:
        return FocusRingChange::Hide;
    }
}

bool focusRingAfter(const QFocusEvent &event, bool current)
{
    switch (focusRingChange(event)) {
    case FocusRingChange::Show:
        return true;
    case FocusRingChange::Hide:
        return false;
    case FocusRingChange::Keep:
        break;
    }
    return current;
}

} // namespace orvat
