/*
 * Stacks rows in a column with dividers between them and paints the rounded surface and outline
 * behind them. The card takes the height its rows ask for and stretches only in width.
 */
#include "legal_section_card.h"

#include "app/components/common/bars/orvat_divider.h"
#include "app/constants/orvat_colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvat {

namespace {
constexpr qreal cornerRadius = 12;
} // namespace

LegalSectionCard::LegalSectionCard(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LegalSectionCard::addRow(QWidget *row)
{
    // m_rows counts rows and not layout items: three rows make five items, two of them dividers.
    if (m_rows > 0) {
        auto *divider = new OrvatDivider(Qt::Horizontal, this);
        divider->setContentsMargins(16, 0, 0, 0);
        m_layout->addWidget(divider);
    }
    m_layout->addWidget(row);
    ++m_rows;
}

void LegalSectionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the outline inside the widget: at width 100 the path runs from
    // 0.5 to 99.5, so the pen of width 1 covers 0 to 100.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, OrvatColors::surface);
    painter.setPen(QPen(OrvatColors::outline, 1));
    painter.drawPath(shape);
}

} // namespace orvat
