/*
 * Turns Return, Enter and Escape on a button into a click or a close callback by means of an event
 * filter. A key can arrive twice: as a ShortcutOverride, which is accepted so that no shortcut
 * takes it, then as the KeyPress that acts. Both steps use the same key mapping, so they agree on
 * which keys are claimed.
 */
#include "action_grid_keys.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace orvat {

namespace {

enum class GridKey { none, press, close };

GridKey gridKeyOf(const QKeyEvent &event)
{
    // Enter on the numeric keypad carries KeypadModifier, so that one is masked out. Ctrl+Return
    // or Shift+Escape give none and travel on as usual.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return GridKey::none;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return GridKey::press;
    case Qt::Key_Escape:
        return GridKey::close;
    default:
        return GridKey::none;
    }
}

class ActionGridKeys : public QObject
{
public:
    ActionGridKeys(QAbstractButton *entry, std::function<void()> close)
        : QObject(entry)
        , m_entry(entry)
        , m_close(std::move(close))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_entry)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            if (gridKeyOf(*static_cast<QKeyEvent *>(event)) != GridKey::none)
                event->accept(); // the key comes to the entry, not to a shortcut
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        switch (gridKeyOf(*static_cast<QKeyEvent *>(event))) {
        case GridKey::press:
            if (m_entry->isEnabled())
                m_entry->click();
            // Consumed even when the entry is disabled, so the press does not go on to a parent
            // widget.
            return true;
        case GridKey::close:
            if (m_close)
                m_close();
            return true;
        case GridKey::none:
            break;
        }
        return false;
    }

private:
    QAbstractButton *m_entry;
    std::function<void()> m_close;
};

} // namespace

void watchActionGridKeys(QAbstractButton *entry, std::function<void()> close)
{
    // The filter is a child of the entry, so the button it holds by plain pointer also owns it.
    entry->installEventFilter(new ActionGridKeys(entry, std::move(close)));
}

} // namespace orvat
