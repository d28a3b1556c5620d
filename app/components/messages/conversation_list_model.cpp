/*
 * Stores the rows of the chats list and serves them to the view by role. setItems() compares kinds
 * and keys to choose between an update in place and a reset, and just the reset makes the view
 * rebuild what it keeps per row. The reading methods go through item(), which turns a row out of
 * range into null, and the spoken text is composed on request from the row's fields.
 */
#include "conversation_list_model.h"

#include "app/viewmodels/messages/messages_text.h"

namespace orvat {

namespace {

// No badge gives an empty string, which accessibleText() later drops; "99+" becomes "99+条未读".
QString badgeWords(qint64 count)
{
    const QString text = unreadBadgeText(count);
    return text.isEmpty() ? QString() : text + QStringLiteral("条未读");
}

} // namespace

void ConversationListModel::setItems(QList<ConversationListItem> items)
{
    // Same shape: update in place so the view keeps its scroll and current row.
    bool sameShape = items.size() == m_items.size();
    // Stops at the first difference. A new unread count on the same chats keeps the shape, while
    // two chats that swap places change it and cause a reset. The equal sizes checked above make
    // the indexing valid.
    for (qsizetype i = 0; sameShape && i < items.size(); ++i) {
        sameShape = items[i].kind == m_items[i].kind &&
                    items[i].chat.key.value() == m_items[i].chat.key.value();
    }
    if (sameShape) {
        m_items = std::move(items);
        // Going from empty to empty emits nothing, as there would be no valid index to report.
        if (!m_items.isEmpty())
            emit dataChanged(index(0), index(int(m_items.size()) - 1));
        return;
    }
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

// The pointer leads into m_items and holds until the next setItems(). Row -1, which an invalid
// index has, gives null.
const ConversationListItem *ConversationListModel::item(int row) const
{
    return row >= 0 && row < m_items.size() ? &m_items[row] : nullptr;
}

// The kind is checked too, because other rows also carry a `chat` whose key says nothing about
// them.
int ConversationListModel::rowOfKey(const QString &keyText) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind == ConversationListItem::Kind::conversation &&
            m_items[i].chat.key.value() == keyText)
            return int(i);
    }
    return -1;
}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QString ConversationListModel::accessibleText(const ConversationListItem &item)
{
    QStringList parts;
    switch (item.kind) {
    case ConversationListItem::Kind::skeleton:
        return QStringLiteral("加载中");
    case ConversationListItem::Kind::announcements:
    case ConversationListItem::Kind::systemMessages:
        parts << item.title << item.subtitle << badgeWords(item.badge);
        break;
    case ConversationListItem::Kind::conversation: {
        const MessagesChatRow &chat = item.chat;
        parts << (chat.pinned ? chat.title + QStringLiteral("（置顶）") : chat.title);
        parts << (chat.mention ? QStringLiteral("@你 ") + chat.shownPreview()
                               : chat.shownPreview());
        parts << chat.time << badgeWords(chat.unreadCount);
        break;
    }
    }
    // Drops the missing parts so that no doubled separators are read out: title "Li", preview
    // "Hi", no time and a badge of "3" give "Li，Hi，3条未读".
    parts.removeAll(QString());
    return parts.join(QStringLiteral("，"));
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    const ConversationListItem *entry = item(index.row());
    if (!entry)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return accessibleText(*entry);
    case KindRole:
        return int(entry->kind);
    // Read from `chat` whatever the kind is, so a caller has to check KindRole before using it as
    // a conversation key.
    case KeyRole:
        return entry->chat.key.value();
    default:
        return {};
    }
}

// Without flags a skeleton row can be neither selected nor activated while the list loads.
Qt::ItemFlags ConversationListModel::flags(const QModelIndex &index) const
{
    const ConversationListItem *entry = item(index.row());
    if (!entry || entry->kind == ConversationListItem::Kind::skeleton)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace orvat
