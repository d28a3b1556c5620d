/*
 * Flattens the friend sections into one list of rows and answers lookups on it by row number.
 * setContent swaps in a whole new list inside a model reset; the texts, flags and letter lookups
 * all read that list afterwards. A row outside the list gives a null item, which data() and
 * flags() turn into an empty value and no flags.
 */
#include "friend_list_model.h"

#include "app/viewmodels/messages/messages_text.h"

namespace orvat {

void FriendListModel::setContent(qint64 newFriendsBadge, qint64 groupNoticesBadge,
                                 const QList<FriendSection> &sections, int skeletonRows)
{
    QList<FriendListItem> items;
    // These three rows are fixed, so the first section's header is row 3. If A holds two friends
    // and B one, A is row 3, its friends are 4 and 5, and B is row 6.
    items.append(
        {FriendListItem::Kind::newFriends, QStringLiteral("新的朋友"), newFriendsBadge, {}});
    items.append(
        {FriendListItem::Kind::groupNotices, QStringLiteral("群通知"), groupNoticesBadge, {}});
    items.append({FriendListItem::Kind::divider, {}, 0, {}});
    for (const FriendSection &section : sections) {
        items.append({FriendListItem::Kind::header, section.letter, 0, {}});
        for (const FriendListEntry &entry : section.entries)
            items.append({FriendListItem::Kind::person, entry.title, 0, entry.person});
    }
    for (int i = 0; i < skeletonRows; ++i)
        items.append({FriendListItem::Kind::skeleton, QStringLiteral("加载中"), 0, {}});
    // Pointers handed out by item() are invalid after this swap, so callers must not keep them.
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

const FriendListItem *FriendListModel::item(int row) const
{
    return row >= 0 && row < m_items.size() ? &m_items[row] : nullptr;
}

int FriendListModel::headerRow(const QString &letter) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        // The kind is tested as well, since a friend titled "A" would otherwise match the letter
        // A.
        if (m_items[i].kind == FriendListItem::Kind::header && m_items[i].text == letter)
            return int(i);
    }
    return -1;
}

QStringList FriendListModel::letters() const
{
    QStringList letters;
    for (const FriendListItem &item : m_items) {
        if (item.kind == FriendListItem::Kind::header)
            letters.append(item.text);
    }
    return letters;
}

int FriendListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children; answering 0 under a valid parent keeps the list flat.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant FriendListModel::data(const QModelIndex &index, int role) const
{
    const FriendListItem *entry = item(index.row());
    if (!entry)
        return {};
    if (role == KindRole)
        return int(entry->kind);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    if (entry->kind == FriendListItem::Kind::newFriends ||
        entry->kind == FriendListItem::Kind::groupNotices) {
        const QString badge = unreadBadgeText(entry->badge);
        // A badge text of "3" gives "新的朋友，3条", so the count is also in the text read by
        // accessibility tools.
        return badge.isEmpty() ? entry->text
                               : entry->text + QStringLiteral("，") + badge + QStringLiteral("条");
    }
    return entry->text;
}

Qt::ItemFlags FriendListModel::flags(const QModelIndex &index) const
{
    const FriendListItem *entry = item(index.row());
    if (!entry)
        return Qt::NoItemFlags;
    switch (entry->kind) {
    case FriendListItem::Kind::divider:
    case FriendListItem::Kind::skeleton:
        return Qt::NoItemFlags;
    case FriendListItem::Kind::header:
        // Headers stay enabled but can't be selected.
        return Qt::ItemIsEnabled;
    default:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
}

} // namespace orvat
