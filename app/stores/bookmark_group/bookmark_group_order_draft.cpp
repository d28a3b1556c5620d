/*
 * Keeps the user's arrangement of group ids beside the order last read from a snapshot, and merges
 * the two when a newer snapshot is handed in.
 */
#include "bookmark_group_order_draft.h"

#include <QSet>

namespace orvat {

QStringList bookmarkGroupIds(const BookmarkGroupsSnapshot &snapshot)
{
    QStringList ids;
    ids.reserve(snapshot.groups.size());
    for (const BookmarkGroup &group : snapshot.groups)
        ids.append(group.id);
    return ids;
}

BookmarkGroupOrderDraft::BookmarkGroupOrderDraft(const BookmarkGroupsSnapshot &snapshot)
    : m_base(bookmarkGroupIds(snapshot))
    , m_current(m_base)
{}

void BookmarkGroupOrderDraft::reconcile(const BookmarkGroupsSnapshot &snapshot)
{
    const QStringList fresh = bookmarkGroupIds(snapshot);
    if (!dirty()) {
        m_current = fresh;
    } else {
        const QSet<QString> freshSet(fresh.cbegin(), fresh.cend());
        const QSet<QString> currentSet(m_current.cbegin(), m_current.cend());
        // Kept ids come first in the user's order, then newcomers: [c, a, b] against a fresh [b,
        // c, d] becomes [c, b, d].
        QStringList next;
        for (const QString &id : std::as_const(m_current)) {
            if (freshSet.contains(id))
                next.append(id);
        }
        for (const QString &id : fresh) {
            if (!currentSet.contains(id))
                next.append(id);
        }
        m_current = std::move(next);
    }
    // Replaced last, because dirty() above has to compare with the old base.
    m_base = fresh;
}

void BookmarkGroupOrderDraft::reorder(qsizetype oldIndex, qsizetype newIndex)
{
    const qsizetype length = m_current.size();
    if (oldIndex < 0 || oldIndex >= length || newIndex < 0 || newIndex > length)
        return;
    const QString id = m_current.takeAt(oldIndex);
    // Taking the item out shifts later places down by one: in [a, b, c], reorder(0, 2) inserts a
    // at 1, giving [b, a, c].
    m_current.insert(newIndex > oldIndex ? newIndex - 1 : newIndex, id);
}

void BookmarkGroupOrderDraft::move(const QString &id, int delta)
{
    const qsizetype from = m_current.indexOf(id);
    const qsizetype to = from + delta;
    // An unknown id gives -1, which a delta of 1 would turn into a valid 0, so `from` is tested
    // too.
    if (from < 0 || to < 0 || to >= m_current.size())
        return;
    m_current.move(from, to);
}

} // namespace orvat
