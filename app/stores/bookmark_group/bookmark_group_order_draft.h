#pragma once

#include "app/models/bookmark_group/bookmark_group.h"

#include <QStringList>

namespace orvat {

// The order the user is arranging on the management page, against the order
// of the snapshot it was last reconciled with. A refresh keeps the user's
// arrangement: groups deleted meanwhile drop out, new ones join at the end.
class BookmarkGroupOrderDraft
{
public:
    explicit BookmarkGroupOrderDraft(const BookmarkGroupsSnapshot &snapshot);

    const QStringList &base() const { return m_base; }
    const QStringList &current() const { return m_current; }
    bool dirty() const { return m_base != m_current; }

    void reconcile(const BookmarkGroupsSnapshot &snapshot);
    // The drag-and-drop rule: `newIndex` counts the places before the item
    // was taken out (0 to length). Out-of-range indexes are ignored.
    void reorder(qsizetype oldIndex, qsizetype newIndex);
    // By `delta` places (-1 up, +1 down); ignored past either end.
    void move(const QString &id, int delta);

private:
    QStringList m_base;
    QStringList m_current;
};

QStringList bookmarkGroupIds(const BookmarkGroupsSnapshot &snapshot);

} // namespace orvat
