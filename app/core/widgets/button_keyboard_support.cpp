/*
 * Gives buttons Enter and Return clicks and a property telling whether focus came from the
 * keyboard. An event filter, a child of the button it watches, does both for stock buttons;
 * hand-painted ones call clicksOnEnter() from their own key handling.
 */
#include "button_keyboard_support.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>

namespace orvat {

namespace {

const char keyboardFocusProperty[] = "orvatKeyboardFocus";

void setKeyboardFocus(QAbstractButton *button, bool visible)
{
    // An unset property reads as false, so clearing it on a fresh button skips the costly
    // repolish.
    if (button->property(keyboardFocusProperty).toBool() == visible)
        return;
    button->setProperty(keyboardFocusProperty, visible);
    // Property selectors are matched when the widget is polished.
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

class ButtonKeyboardFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn: {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            setKeyboardFocus(button, reason == Qt::TabFocusReason ||
                                         reason == Qt::BacktabFocusReason ||
                                         reason == Qt::ShortcutFocusReason);
            return false;
        }
        case QEvent::FocusOut:
        // A mouse press drops the ring even when the button already had focus and no focus event
        // follows.
        case QEvent::MouseButtonPress:
            setKeyboardFocus(button, false);
            return false;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Enter on the numeric pad carries KeypadModifier, so that one is let through;
            // Ctrl+Enter is left to others.
            if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
                key->modifiers() & ~Qt::KeypadModifier || !button->isEnabled())
                return false;
            if (!key->isAutoRepeat())
                button->click();
            // Auto-repeats are swallowed too, so holding the key clicks once.
            return true;
        }
        default:
            return false;
        }
    }
};

} // namespace

void installButtonKeyboardSupport(QAbstractButton *button)
{
    // The named child marks the button as done, so a second call adds no second filter and Enter
    // does not click twice.
    const QString name = QStringLiteral("orvat_button_keyboard_support");
    if (button->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new ButtonKeyboardFilter(button);
    filter->setObjectName(name);
    button->installEventFilter(filter);
}

bool clicksOnEnter(QAbstractButton *button, QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat()) {
        button->click();
        return true;
    }
    // Repeats of a held key end up here as well, unlike in the filter, which consumes them.
    return false;
}

} // namespace orvat
