/*
 * Turns system notifications into list rows and paints them as tiles of fixed height. A row
 * carries its look, read state and time ready-made, so painting just measures and draws. The model
 * swaps its whole list at once and answers data() with a text and an id, while the delegate takes
 * the full row straight from the model. The title line is laid out from the right: the time first,
 * then the status pill, and the title gets what remains.
 */
#include "system_message_tile.h"

#include "app/components/notification/local_notification_type_icon.h"
#include "app/components/notification/notification_presentation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QPainter>

namespace orvat {

namespace {
constexpr int kPadding = 16;
constexpr int kIcon = 40;
constexpr int kGap = 12;
constexpr int kDot = 8;
} // namespace

// The message line is the item's summary. A status without a value means that no pill is drawn and
// no room is kept for it.
SystemMessageTileLook systemMessageTileLook(const NotificationItem &item)
{
    const NotificationPresentation presentation = NotificationPresentation::forItem(item);
    const LocalNotificationVisual visual = NotificationPresentation::visualFor(item);
    SystemMessageTileLook look;
    look.title = item.title;
    look.message = item.summary;
    look.status = presentation.statusLabel;
    look.statusColor = presentation.statusColor;
    look.kind = visual.kind;
    look.iconBackground = visual.background;
    look.iconForeground = visual.foreground;
    return look;
}

// An unread row with title A, message B and time 10:00 gives "A，B，未读，10:00"; with an empty time
// the last separator goes too.
QString systemMessageTileText(const SystemMessageRow &row)
{
    QString text = row.look.title + QStringLiteral("，") + row.look.message +
                   (row.read ? QStringLiteral("，已读") : QStringLiteral("，未读"));
    if (!row.time.isEmpty())
        text += QStringLiteral("，") + row.time;
    return text;
}

void SystemMessageListModel::setRows(QList<SystemMessageRow> rows)
{
    // The swap has to sit between the two reset calls. A reset makes attached views drop their
    // selection and current index, so a caller that needs them must restore them.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int SystemMessageListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SystemMessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const SystemMessageRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return systemMessageTileText(row);
    case IdRole:
        return row.item.id;
    default:
        return {};
    }
}

QSize SystemMessageTileDelegate::sizeHint(const QStyleOptionViewItem &option,
                                          const QModelIndex &) const
{
    return {option.rect.width(), tileHeight};
}

void SystemMessageTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    // The cast fails for another model, a proxy included, and then nothing is painted.
    const auto *model = qobject_cast<const SystemMessageListModel *>(index.model());
    if (!model)
        return;
    const SystemMessageRow &row = model->row(index.row());
    const QRect rect = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->fillRect(rect, hovered ? OrvatColors::pageBackground : OrvatColors::surface);

    // The pictogram: a bell in a tinted circle.
    const QRectF icon(rect.left() + kPadding, rect.top() + (rect.height() - kIcon) / 2.0, kIcon,
                      kIcon);
    painter->setPen(Qt::NoPen);
    painter->setBrush(row.look.iconBackground);
    painter->drawEllipse(icon);
    // A 22 pixel pictogram centred in the 40 pixel circle leaves 9 pixels on either side.
    const qreal side = 22;
    paintNotificationPictogram(
        *painter, QRectF(icon.center().x() - side / 2, icon.center().y() - side / 2, side, side),
        row.look.kind, row.look.iconForeground);
    if (!row.read) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(OrvatColors::error);
        // The dot sits on the circle's top right corner and sticks out by 1 pixel: with the tile
        // at 0, the circle's box ends at x = 56 and the dot runs from 49 to 57.
        painter->drawEllipse(QRectF(icon.right() - kDot + 1, icon.top() - 1, kDot, kDot));
    }

    const int textLeft = int(icon.right()) + kGap;
    // QRect::right() is the last pixel inside the rectangle: a tile 400 wide starting at 0 has
    // right 399, so the text ends at 383.
    const int textRight = rect.right() - kPadding;
    const QFont timeFont = OrvatTextStyles::labelSmall.font();
    const QFontMetrics timeMetrics(timeFont);
    // Zero stands for no time; it drops both the reserved space and the drawing below.
    const int timeWidth = row.time.isEmpty() ? 0 : timeMetrics.horizontalAdvance(row.time);

    // The weight depends on the read state and changes the glyph widths, so the title is measured
    // with the font it is drawn in.
    const QFont titleFont = OrvatTextStyles::bodyLarge.withWeight(row.read ? 500 : 700).font();
    const QFontMetrics titleMetrics(titleFont);
    const int titleTop = rect.top() + 16;
    // With textRight at 383 and a time 40 wide, the title may run to 383 - 48 = 335.
    int titleRight = textRight - (timeWidth ? timeWidth + 8 : 0);

    // The status pill sits after the title, before the time.
    QRect pill;
    const QFont pillFont = OrvatTextStyles::labelSmall.font();
    if (row.look.status) {
        const QFontMetrics pillMetrics(pillFont);
        const int width = pillMetrics.horizontalAdvance(*row.look.status) + 12;
        // Pinned to the right end of the title's space, so its place does not depend on the
        // title's length. Going on from 335, a label 24 wide makes a pill of 36 at 299, and the
        // title then ends at 293.
        pill = QRect(titleRight - width, titleTop + 1, width, pillMetrics.height() + 4);
        titleRight = pill.left() - 6;
    }
    painter->setFont(titleFont);
    painter->setPen(OrvatColors::text);
    // The time and the pill can use up the whole line in a narrow view; the elide width is then
    // held at 0.
    const QString title =
        titleMetrics.elidedText(row.look.title, Qt::ElideRight, std::max(0, titleRight - textLeft));
    painter->drawText(QRect(textLeft, titleTop, titleRight - textLeft, titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, title);
    if (row.look.status) {
        // A copy of the status colour at a tenth of its opacity fills the pill, while the label
        // keeps the full colour.
        QColor fill = row.look.statusColor;
        fill.setAlphaF(0.1);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
        painter->setFont(pillFont);
        painter->setPen(row.look.statusColor);
        painter->drawText(pill, Qt::AlignCenter, *row.look.status);
    }
    if (timeWidth) {
        painter->setFont(timeFont);
        painter->setPen(OrvatColors::secondaryText);
        painter->drawText(QRect(textRight - timeWidth, titleTop, timeWidth, titleMetrics.height()),
                          Qt::AlignRight | Qt::AlignVCenter, row.time);
    }

    const QFont messageFont = OrvatTextStyles::bodySmall.font();
    const QFontMetrics messageMetrics(messageFont);
    painter->setFont(messageFont);
    painter->setPen(OrvatColors::secondaryText);
    // simplified() turns line breaks and runs of spaces into single spaces, so a message of
    // several lines fits the single line before it is cut. The accessible text keeps the message
    // as it came.
    const QString message = messageMetrics.elidedText(row.look.message.simplified(), Qt::ElideRight,
                                                      std::max(0, textRight - textLeft));
    painter->drawText(QRect(textLeft, titleTop + titleMetrics.height() + 6, textRight - textLeft,
                            messageMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, message);

    painter->setPen(QPen(OrvatColors::outline, 1));
    // QRect::bottom() is the last pixel row, so adding 0.5 centres the 1 pixel line on it: a tile
    // from 0 to 77 gets its line at 77.5, sharp despite antialiasing.
    painter->drawLine(QPointF(textLeft, rect.bottom() + 0.5),
                      QPointF(rect.right(), rect.bottom() + 0.5));
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(OrvatColors::brand, 2));
        painter->setBrush(Qt::NoBrush);
        // Pulled in by 1 so that the 2 pixel stroke, which is centred on its path, stays inside
        // the tile.
        painter->drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
    }
    painter->restore();
}

} // namespace orvat
