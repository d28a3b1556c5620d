#pragma once

// Finds things the way assistive technology does: from an interface down
// through its children, by role and name, and acts on them through their
// actions. Only what shows is looked at: an invisible or offscreen node and
// everything under it are left out.

#include <QAccessible>
#include <QSet>
#include <QString>
#include <functional>

namespace orvat::test {

inline bool accessibleShows(QAccessibleInterface *node)
{
    const QAccessible::State state = node->state();
    return node->isValid() && !state.invisible && !state.offscreen;
}

// Visits `root` and what shows under it, depth first in child order, until
// `visit` answers true; that node, or null.
inline QAccessibleInterface *
walkAccessible(QAccessibleInterface *root, const std::function<bool(QAccessibleInterface *)> &visit)
{
    QSet<QAccessibleInterface *> seen;
    const std::function<QAccessibleInterface *(QAccessibleInterface *, int)> walk =
        [&](QAccessibleInterface *node, int depth) -> QAccessibleInterface * {
        if (!node || depth > 64 || seen.contains(node) || !accessibleShows(node))
            return nullptr;
        seen.insert(node);
        if (visit(node))
            return node;
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface *found = walk(node->child(i), depth + 1))
                return found;
        return nullptr;
    };
    return walk(root, 0);
}

// The first node under `root` of `role` whose name `name` accepts.
inline QAccessibleInterface *findAccessible(QAccessibleInterface *root, QAccessible::Role role,
                                            const std::function<bool(const QString &)> &name)
{
    return walkAccessible(root, [&](QAccessibleInterface *node) {
        return node->role() == role && name(node->text(QAccessible::Name));
    });
}

inline QAccessibleInterface *findAccessible(QAccessibleInterface *root, QAccessible::Role role,
                                            const QString &name)
{
    return findAccessible(root, role, [&name](const QString &n) { return n == name; });
}

inline QAccessibleInterface *findAccessibleStartingWith(QAccessibleInterface *root,
                                                        QAccessible::Role role,
                                                        const QString &prefix)
{
    return findAccessible(root, role, [&prefix](const QString &n) { return n.startsWith(prefix); });
}

inline bool offersAction(QAccessibleInterface *node, const QString &action)
{
    QAccessibleActionInterface *actions = node ? node->actionInterface() : nullptr;
    return actions && actions->actionNames().contains(action);
}

// Does `action` (the press unless told) as assistive technology would;
// false when the node does not offer it.
inline bool doAccessibleAction(QAccessibleInterface *node,
                               const QString &action = QAccessibleActionInterface::pressAction())
{
    if (!offersAction(node, action))
        return false;
    node->actionInterface()->doAction(action);
    return true;
}

// Whether `ancestor` is on the way up from `node` through parent().
inline bool hasAccessibleAncestor(QAccessibleInterface *node, QAccessibleInterface *ancestor)
{
    for (int depth = 0; node && depth < 64; ++depth) {
        node = node->parent();
        if (node == ancestor)
            return true;
    }
    return false;
}

// What shows under `root`, one named node a line (its role in hex, its
// state's flags of note, its name), indented by depth, for a failure's message.
inline QString describeAccessible(QAccessibleInterface *root)
{
    QString out;
    QSet<QAccessibleInterface *> seen;
    const std::function<void(QAccessibleInterface *, int)> line = [&](QAccessibleInterface *node,
                                                                      int depth) {
        if (!node || depth > 64 || seen.contains(node) || !accessibleShows(node))
            return;
        seen.insert(node);
        const QString name = node->text(QAccessible::Name);
        const bool told = !name.isEmpty() || (node->role() != QAccessible::Client &&
                                              node->role() != QAccessible::Grouping);
        if (told) {
            QString actions;
            if (QAccessibleActionInterface *a = node->actionInterface())
                actions = a->actionNames().join(QLatin1Char(','));
            out += QString(depth, QLatin1Char(' ')) + QString::number(int(node->role()), 16) +
                   QLatin1Char(' ') + name +
                   (actions.isEmpty() ? QString() : QStringLiteral(" [") + actions + ']') +
                   QLatin1Char('\n');
        }
        for (int i = 0; i < node->childCount(); ++i)
            line(node->child(i), depth + 1);
    };
    line(root, 0);
    return out;
}

} // namespace orvat::test
