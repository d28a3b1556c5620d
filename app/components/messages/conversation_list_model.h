#pragma once

#include "app/viewmodels/messages/messages_chat_rows.h"

#include <QAbstractListModel>
#include <QList>

namespace orvat {

// The rows of the chats tab's list: the two message-centre entries, then the
// conversations (or skeleton rows while the first load runs).
struct ConversationListItem
{
    enum class Kind { announcements, systemMessages, conversation, skeleton };

    Kind kind = Kind::conversation;
    // Entries: title and subtitle; conversations use `chat`.
    QString title;
    QString subtitle;
    qint64 badge = 0;
    MessagesChatRow chat;
};

class ConversationListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, KeyRole };

    using QAbstractListModel::QAbstractListModel;

    void setItems(QList<ConversationListItem> items);
    const QList<ConversationListItem> &items() const { return m_items; }
    const ConversationListItem *item(int row) const;
    // The row of the conversation with this key text, or -1.
    int rowOfKey(const QString &keyText) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // What a screen reader reads for a row: title, preview, time and badge.
    static QString accessibleText(const ConversationListItem &item);

private:
    QList<ConversationListItem> m_items;
};

} // namespace orvat
