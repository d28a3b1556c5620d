#pragma once

#include "accessible_button.h"

#include <QAccessibleWidget>
#include <QLatin1String>

class QAbstractButton;
class QWidget;

namespace orvat {

// A button whose label gives way to a spinner while its work runs, as
// assistive technology sees it: announced busy meanwhile, its one action
// ("Press") offered and run only while the button is enabled, so the action
// does exactly what a click does. A button subclasses it to say when it is
// busy and, where the label is hidden by the spinner, what it is called.
class BusyButtonAccessible : public QAccessibleWidget
{
public:
    explicit BusyButtonAccessible(QAbstractButton *button);

    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &action) override;

protected:
    virtual bool busy() const = 0;
    QAbstractButton *button() const;
};

// Tells assistive technology that `button` became busy or stopped being busy.
void announceBusyChanged(QWidget *button);

// Gives every `Button` (a QAbstractButton with Q_OBJECT) the interface
// `Accessible`, constructed from a `Button *`. Once per process; the app's
// generic button handling is installed first, so this factory is asked
// before it.
template <typename Button, typename Accessible> void installButtonAccessible()
{
    static const bool installed = [] {
        installAccessibleButtons();
        QAccessible::installFactory([](const QString &className,
                                       QObject *object) -> QAccessibleInterface * {
            if (!object || className != QLatin1String(Button::staticMetaObject.className()))
                return nullptr;
            auto *button = qobject_cast<Button *>(object);
            return button ? new Accessible(button) : nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace orvat
