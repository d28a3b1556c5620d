#pragma once

#include "app/models/im/im_message.h"

#include <QAbstractListModel>
#include <QList>
#include <functional>
#include <vector>

namespace orvat {

// The open conversation's messages, oldest first, as list rows. A new list is
// compared with the shown one by identity (pointer first), so the usual
// changes (one appended, one replaced, a page of older ones prepended, an
// echo swapped for the server's copy) reach views as inserts, removals and
// changes, never a reset.
class ConversationTimelineModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IdentityRole = Qt::UserRole + 1 };

    explicit ConversationTimelineModel(QObject *parent = nullptr);

    void setMessages(const QList<ImMessagePtr> &messages);
    // What a row reads as (Qt::DisplayRole, Qt::AccessibleTextRole).
    void setDescriber(std::function<QString(const ImMessage &)> describe);
    // Every row's text changed (names, read state): one change signal.
    void refreshAll();

    const ImMessagePtr &messageAt(int row) const { return m_rows[size_t(row)].message; }
    const QString &identityAt(int row) const { return m_rows[size_t(row)].identity; }
    int count() const { return int(m_rows.size()); }
    // The row of `identity`, or -1 (linear).
    int rowOf(const QString &identity) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row
    {
        ImMessagePtr message;
        QString identity;
    };
    void insertRows(int at, const QList<ImMessagePtr> &messages, int from, int count,
                    const std::vector<QString> &identities);
    void removeRowsAt(int at, int count);

    std::vector<Row> m_rows;
    std::function<QString(const ImMessage &)> m_describe;
};

} // namespace orvat
