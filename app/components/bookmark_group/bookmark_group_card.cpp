#include "bookmark_group_card.h"

#include "app/constants/orvat_colors.h"

#include <QPainter>
#include <QVBoxLayout>

namespace orvat {

BookmarkGroupCard::BookmarkGroupCard(QWidget *child, bool selected, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_selected(selected)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    if (child)
        layout->addWidget(child);
}

void BookmarkGroupCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void BookmarkGroupCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(OrvatColors::outline, 1));
    painter.setBrush(m_selected ? OrvatColors::brandTint : OrvatColors::surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace orvat
