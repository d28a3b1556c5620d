#pragma once

#include "app/viewmodels/messages/friend_sections.h"

#include <QAbstractListModel>

namespace orvat {

// The rows of the friends tab's list: two shortcut cards, a divider, then a
// header per letter followed by its friends (or skeleton rows while the list
// first loads).
struct FriendListItem
{
    enum class Kind { newFriends, groupNotices, divider, header, person, skeleton };

    Kind kind = Kind::person;
    QString text; // card title, header letter or the friend's title
    qint64 badge = 0;
    FriendSummary person;
};

class FriendListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    // The shortcut cards and divider followed by `sections`, then
    // `skeletonRows` placeholders.
    void setContent(qint64 newFriendsBadge, qint64 groupNoticesBadge,
                    const QList<FriendSection> &sections, int skeletonRows = 0);
    const FriendListItem *item(int row) const;
    // The row of the letter's header, or -1.
    int headerRow(const QString &letter) const;
    // Letters with a section, in order.
    QStringList letters() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<FriendListItem> m_items;
};

} // namespace orvat
