#pragma once

#include <QAccessible>
#include <QPointer>
#include <QWidget>

namespace orvat {

// What assistive technology reads of a part of a widget that has no object of
// its own (a painted row, a cell, a patch that takes taps): a leaf under the
// widget's own interface, acted on through the action interface. Subclasses
// say what the part is (whether it is still there, its text, place, role,
// state and actions). The widget's interface registers each part it hands out
// (QAccessible::registerAccessibleInterface) and deletes it when it goes.
class AccessiblePart : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit AccessiblePart(QWidget *owner)
        : m_owner(owner)
    {}

    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    // The owner's interface.
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}
    void *interface_cast(QAccessible::InterfaceType type) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    // Null once the owner is gone.
    QWidget *owner() const { return m_owner; }
    // `local` of the owner (or of `within`, one of its children) on the screen.
    QRect onScreen(const QRect &local, const QWidget *within = nullptr) const;

private:
    QPointer<QWidget> m_owner;
};

} // namespace orvat
