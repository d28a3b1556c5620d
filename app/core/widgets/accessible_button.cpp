/*
 * Supplies the accessibility interface for buttons other than tool buttons and push buttons with a
 * menu. A factory registered with Qt creates it for a matching object; role() then steers both
 * state() and the offered actions, reading a role declared through a dynamic property before the
 * button's check settings. Press, toggle and show-menu all end in click(), and other requests go
 * to QAccessibleWidget.
 */
#include "accessible_button.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

namespace orvat {

namespace {

constexpr char kRole[] = "orvatAccessibleRole";

// "Save && &Quit" becomes "Save & Quit": the doubled ampersand is parked as \x01 while single ones
// are removed, then restored.
QString withoutMnemonic(QString text)
{
    // "&&" is a literal ampersand; a single one marks the shortcut letter.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

class AccessibleButton : public QAccessibleWidget
{
public:
    explicit AccessibleButton(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
        // Objects connected to clicked(bool) are reported as controlled by this button.
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QAccessible::Role role() const override
    {
        // An unset property gives an invalid QVariant, so a declared role wins and its absence
        // falls through to the check settings.
        const QVariant declared = button()->property(kRole);
        if (declared.isValid())
            return QAccessible::Role(declared.toInt());
        if (button()->isCheckable())
            return button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
        return QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const QAbstractButton *b = button();
        if (role() == QAccessible::PageTab) {
            // A tab is selected, not ticked: its check is the owner's choice.
            s.selectable = true;
            s.selected = b->isChecked();
        } else if (b->isCheckable()) {
            s.checkable = true;
            s.checked = b->isChecked();
            // isChecked() is a bool and cannot express the third state of a tri-state box.
            if (const auto *box = qobject_cast<const QCheckBox *>(b))
                s.checkStateMixed = box->checkState() == Qt::PartiallyChecked;
        }
        s.pressed = b->isDown();
        if (const auto *push = qobject_cast<const QPushButton *>(b))
            s.defaultButton = push->isDefault();
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        const QAbstractButton *b = button();
        switch (t) {
        case QAccessible::Name:
            if (!b->accessibleName().isEmpty())
                return b->accessibleName();
            if (const QString shown = withoutMnemonic(b->text()); !shown.isEmpty())
                return shown;
            return b->toolTip();
        // An icon button with only the tooltip "Close" is named "Close" and has an empty
        // description; given the text "OK", it is named "OK" and described as "Close".
        case QAccessible::Description:
            if (!b->accessibleDescription().isEmpty())
                return b->accessibleDescription();
            // The tooltip, unless it is the name already.
            return text(QAccessible::Name) == b->toolTip() ? QString() : b->toolTip();
        case QAccessible::Accelerator:
            return b->shortcut().toString(QKeySequence::NativeText);
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // A disabled button offers just what the base class lists. An enabled checkable one adds
        // toggle before press, unless it is a tab, which adds press alone.
        if (button()->isEnabled()) {
            const QAccessible::Role r = role();
            if (r == QAccessible::ButtonMenu)
                names << showMenuAction();
            if (button()->isCheckable() && r != QAccessible::PageTab)
                names << toggleAction();
            names << pressAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // These names stop here even when the button is disabled. The enabled test is repeated
        // because the button may have changed since the names were read.
        if (action == pressAction() || action == toggleAction() || action == showMenuAction()) {
            // The same path as a click: the owner decides what it changes.
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction() && !button()->shortcut().isEmpty())
            return {button()->shortcut().toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

QAccessibleInterface *buttonAccessible(const QString &className, QObject *object)
{
    // Asked for the object's own class first, then for each base class:
    // answer on the first ask, before Qt's own factory answers for a base.
    if (!object || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (!button || qobject_cast<QToolButton *>(button))
        return nullptr;
    // Null passes the object on to the other factories. The menu is looked at once, when the
    // interface is made.
    if (auto *push = qobject_cast<QPushButton *>(button); push && push->menu())
        return nullptr;
    return new AccessibleButton(button);
}

} // namespace

void installAccessibleButtons()
{
    // The initialiser of a local static runs on the first call alone, so later calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(&buttonAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

void setAccessibleButtonRole(QAbstractButton *button, QAccessible::Role role)
{
    // The declared role is read by the interface this factory creates, so the factory has to be in
    // place.
    installAccessibleButtons();
    button->setProperty(kRole, int(role));
}

} // namespace orvat
