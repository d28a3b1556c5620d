/*
 * Adds the busy and pressed flags and a press action to the stock widget interface, with busy()
 * answered by the subclass.
 */
#include "busy_button_accessible.h"

#include <QAbstractButton>
#include <QAccessible>

namespace orvat {

BusyButtonAccessible::BusyButtonAccessible(QAbstractButton *button)
    : QAccessibleWidget(button, QAccessible::Button)
{}

QAbstractButton *BusyButtonAccessible::button() const
{
    return static_cast<QAbstractButton *>(widget());
}

QAccessible::State BusyButtonAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.busy = busy();
    s.pressed = button()->isDown();
    return s;
}

QStringList BusyButtonAccessible::actionNames() const
{
    QStringList names;
    if (button()->isEnabled())
        names << pressAction();
    return names + QAccessibleWidget::actionNames();
}

void BusyButtonAccessible::doAction(const QString &action)
{
    if (action == pressAction()) {
        // A press on a disabled button is dropped here and does not reach the base class.
        if (button()->isEnabled())
            button()->click();
        return;
    }
    QAccessibleWidget::doAction(action);
}

void announceBusyChanged(QWidget *button)
{
    // The event names the flag that changed, not its new value, so the same event serves both
    // start and end of work.
    QAccessible::State changed;
    changed.busy = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace orvat
