/*
 * Lays out a fixed-height row with the title at the left and a search button at the right, whose
 * click is passed on as searchRequested(). A resize places the button, and painting then derives
 * the title's box from the button's position, so the title gives way when the row is narrow.
 */
#include "home_header.h"

#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace orvat {

namespace {

constexpr int kSidePadding = 16;
constexpr int kHeight = 56;
constexpr int kSearchSide = 44;
constexpr int kGlyph = 27;
// The search button leans past the padding so its glyph lines up with the
// cards' right edge rather than its tap area.
constexpr int kSearchShift = 11;
const QString kTitle = QStringLiteral("Sorvane");

QFont titleFont()
{
    QFont font = orvatFont(21, 800);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

} // namespace

HomeHeader::HomeHeader(QWidget *parent)
    : QWidget(parent)
    , m_search(new OrvatIconButton(OrvatGlyph::Search, QStringLiteral("搜索"), this))
{
    setObjectName(QStringLiteral("home-header"));
    m_search->setObjectName(QStringLiteral("home-search"));
    m_search->setGlyphSize(kGlyph);
    m_search->setColor(OrvatColors::text);
    m_search->setFixedSize(kSearchSide, kSearchSide);
    connect(m_search, &QAbstractButton::clicked, this, &HomeHeader::searchRequested);
    setAccessibleName(kTitle);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString HomeHeader::title() const
{
    return kTitle;
}

QSize HomeHeader::sizeHint() const
{
    return {390, kHeight};
}

// Room for the button and one side padding only; at this width the title's box shrinks to nothing.
QSize HomeHeader::minimumSizeHint() const
{
    return {kSearchSide + kSidePadding, kHeight};
}

// Ends 8 px before the button, so it depends on resizeEvent() having placed it. At width 390 the
// button starts at 341, which leaves the title 341 - 8 - 16 = 317 px.
QRect HomeHeader::titleRect() const
{
    const int right = m_search->geometry().left() - 8;
    return QRect(kSidePadding, 0, std::max(0, right - kSidePadding), height());
}

void HomeHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int x = width() - kSidePadding - kSearchSide + kSearchShift;
    // At width 390, x is 390 - 16 - 44 + 11 = 341, which leaves 5 px to the right of the button.
    // The std::min would stop a shift larger than the padding from pushing it over the edge.
    m_search->move(std::min(x, width() - kSearchSide), (height() - kSearchSide) / 2);
}

void HomeHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(OrvatColors::brand);
    const QRect box = titleRect();
    const QString shown = QFontMetricsF(font).elidedText(kTitle, Qt::ElideRight, box.width());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace orvat
