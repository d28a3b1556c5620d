#pragma once

#include "app/components/notification/local_notification_visual.h"
#include "app/models/notification/notification_item.h"

#include <QAbstractListModel>
#include <QColor>
#include <QStyledItemDelegate>
#include <optional>

namespace orvat {

// How one system message looks in the list.
struct SystemMessageTileLook
{
    QString title;
    QString message;
    std::optional<QString> status;
    QColor statusColor;
    LocalNotificationIconKind kind = LocalNotificationIconKind::generic;
    QColor iconBackground;
    QColor iconForeground;
};

// The look of `item` from the notification presentation.
SystemMessageTileLook systemMessageTileLook(const NotificationItem &item);

// One row of the list.
struct SystemMessageRow
{
    NotificationItem item;
    SystemMessageTileLook look;
    bool read = false;
    QString time;
};

// What a screen reader hears for a tile: title, message, read state and the
// time when there is one, joined by "，".
QString systemMessageTileText(const SystemMessageRow &row);

class SystemMessageListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { RowRole = Qt::UserRole + 1, IdRole };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<SystemMessageRow> rows);
    const SystemMessageRow &row(int index) const { return m_rows.at(index); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<SystemMessageRow> m_rows;
};

// Paints a tile: pictogram, title (bold while unread) with the status pill,
// the time, one line of message and the unread dot; a divider under each.
class SystemMessageTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int tileHeight = 78;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace orvat
