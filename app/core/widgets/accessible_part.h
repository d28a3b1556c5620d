#pragma once

#include <QAccessible>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace orvat {

// What assistive technology reads of a part of a widget that has no object of
// its own (a painted row, a cell, a patch that takes taps): a leaf under the
// widget's own interface, acted on through the action interface. Subclasses
// say what the part is (whether it is still there, its text, place, role,
// state and actions). The widget's interface keeps the parts it hands out in
// an AccessibleParts, which registers them and deletes them when they go.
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

// The parts a widget's interface has handed out, by key (an index, a row's
// identity): each registered with Qt once, when it is first asked for, and
// deleted when it is forgotten or the cache goes with the interface. Child
// lookups are const, so owners hold it mutable.
template <typename Key>
class AccessibleParts
{
public:
    AccessibleParts() = default;
    AccessibleParts(const AccessibleParts &) = delete;
    AccessibleParts &operator=(const AccessibleParts &) = delete;
    ~AccessibleParts() { clear(); }

    // The part of `key`, or null.
    QAccessibleInterface *find(const Key &key) const
    {
        const auto it = m_ids.constFind(key);
        return it == m_ids.cend() ? nullptr : QAccessible::accessibleInterface(*it);
    }
    // Registers `part` (new, and now the cache's) as the part of `key`.
    QAccessibleInterface *add(const Key &key, QAccessibleInterface *part)
    {
        m_ids.insert(key, QAccessible::registerAccessibleInterface(part));
        return part;
    }
    // The part of `key`, made by `make` when there is none yet.
    template <typename Make>
    QAccessibleInterface *get(const Key &key, Make make)
    {
        if (const auto it = m_ids.constFind(key); it != m_ids.cend())
            return QAccessible::accessibleInterface(*it);
        return add(key, make());
    }

    void forget(const Key &key)
    {
        if (const auto it = m_ids.find(key); it != m_ids.end()) {
            QAccessible::deleteAccessibleInterface(*it);
            m_ids.erase(it);
        }
    }
    // Forgets the parts whose key `gone` holds for.
    template <typename Gone>
    void forgetIf(Gone gone)
    {
        for (auto it = m_ids.begin(); it != m_ids.end();) {
            if (!gone(it.key())) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(*it);
            it = m_ids.erase(it);
        }
    }
    void clear()
    {
        for (const QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
        m_ids.clear();
    }
    qsizetype size() const { return m_ids.size(); }

private:
    QHash<Key, QAccessible::Id> m_ids;
};

} // namespace orvat
