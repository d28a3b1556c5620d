/*
 * Keeps one ring flag in step with focus changes and mouse presses, and passes each of those
 * events on to QAbstractButton.
 */
#include "focus_ring_button.h"

#include "app/core/widgets/accessible_button.h"
#include "focus_ring.h"

#include <QFocusEvent>

namespace orvat {

FocusRingButton::FocusRingButton(QWidget *parent)
    : QAbstractButton(parent)
{
    // Its accessible actions click it, whether or not the theme was applied.
    installAccessibleButtons();
}

void FocusRingButton::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = focusRingAfter(*event, m_keyboardFocus);
    QAbstractButton::focusInEvent(event);
}

void FocusRingButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = focusRingAfter(*event, m_keyboardFocus);
    QAbstractButton::focusOutEvent(event);
}

void FocusRingButton::mousePressEvent(QMouseEvent *event)
{
    // Pressing a button that already has the focus brings no new focus-in event, so a ring left
    // from an earlier Tab is cleared here.
    m_keyboardFocus = false;
    QAbstractButton::mousePressEvent(event);
}

} // namespace orvat
