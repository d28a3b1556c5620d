#include "main_tab_bar.h"

#include "app/components/common/buttons/hover_focus_ring.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "app/stores/shell/primary_tabs.h"
#include "message_tab_icon.h"
#include "primary_tab_glyphs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace orvat {

namespace {

constexpr int iconSide = 24;
constexpr int labelPixelSize = 12;
constexpr int indicatorWidth = 56;
constexpr int indicatorHeight = 28;

PrimaryTabGlyph glyphOf(int index)
{
    switch (index) {
    case homeTab:
        return PrimaryTabGlyph::Home;
    case discoverTab:
        return PrimaryTabGlyph::Discover;
    case groupsTab:
        return PrimaryTabGlyph::Groups;
    case messagesTab:
        return PrimaryTabGlyph::Messages;
    default:
        return PrimaryTabGlyph::Mine;
    }
}

// Icon centre 4 below the bar's top padding, label under it.
QRectF indicatorRect(const QRect &area)
{
    return QRectF(area.center().x() + 1 - indicatorWidth / 2.0, 6, indicatorWidth, indicatorHeight);
}

} // namespace

PrimaryTabButton::PrimaryTabButton(int index, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_index(index)
    , m_ring(new HoverFocusRing(this))
{
    setObjectName(QStringLiteral("primary-tab-%1").arg(index));
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setCheckable(false);
    if (index == messagesTab)
        m_messageIcon = new MessageTabIcon(this);
}

void PrimaryTabButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    if (m_messageIcon)
        m_messageIcon->setSelected(selected);
    update();
}

QSize PrimaryTabButton::sizeHint() const
{
    return {64, MainTabBar::barHeight};
}

void PrimaryTabButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (m_messageIcon) {
        const QSize size = m_messageIcon->sizeHint();
        const QRectF indicator = indicatorRect(rect());
        m_messageIcon->setGeometry(qRound(indicator.center().x() - size.width() / 2.0),
                                   qRound(indicator.center().y() + iconSide / 2.0) - size.height(),
                                   size.width(), size.height());
    }
}

void PrimaryTabButton::keyPressEvent(QKeyEvent *event)
{
    if (!clicksOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}

void PrimaryTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_selected ? OrvatColors::brand : OrvatColors::secondaryText;
    const QRectF indicator = indicatorRect(rect());
    if (m_selected || m_ring->hovered() || isDown()) {
        QColor fill = m_selected ? OrvatColors::brandTint : OrvatColors::outline;
        if (!m_selected && !isDown())
            fill.setAlphaF(0.6f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(indicator, indicatorHeight / 2.0, indicatorHeight / 2.0);
    }
    if (m_ring->ringShown()) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(indicator.adjusted(-2, -2, 2, 2), indicatorHeight / 2.0 + 2,
                                indicatorHeight / 2.0 + 2);
    }
    if (!m_messageIcon) {
        const QRectF icon(indicator.center().x() - iconSide / 2.0,
                          indicator.center().y() - iconSide / 2.0, iconSide, iconSide);
        paintPrimaryTabGlyph(painter, glyphOf(m_index),
                             m_selected ? GlyphStyle::Filled : GlyphStyle::Outlined, icon, color);
    }
    painter.setFont(orvatFont(labelPixelSize, m_selected ? 700 : 500));
    painter.setPen(color);
    const QRectF label(0, indicator.bottom() + 2, width(), height() - indicator.bottom() - 4);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, text());
}

MainTabBar::MainTabBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("main-tab-bar"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, OrvatColors::surface);
    setPalette(p);
    setFixedHeight(barHeight + 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(0);
    for (const PrimaryTab &tab : primaryTabs()) {
        auto *button = new PrimaryTabButton(tab.index, tab.label, this);
        connect(button, &QAbstractButton::clicked, this,
                [this, index = tab.index] { emit tabSelected(index); });
        layout->addWidget(button, 1);
        m_buttons << button;
    }
    m_buttons.front()->setSelected(true);
}

void MainTabBar::setCurrentIndex(int index)
{
    m_current = index;
    for (PrimaryTabButton *button : std::as_const(m_buttons))
        button->setSelected(button->index() == index);
}

void MainTabBar::setBadgeCount(int count)
{
    PrimaryTabButton *button = m_buttons.value(messagesTab);
    MessageTabIcon *icon = button->messageIcon();
    if (!icon)
        return;
    icon->setCount(count);
    // The badge is painted; a screen reader hears it with the tab.
    button->setAccessibleDescription(
        icon->isBadgeVisible() ? icon->badgeText() + QStringLiteral("条未读") : QString());
}

bool MainTabBar::fitsInto(const QSize &available)
{
    return available.width() > 1 && available.height() >= barHeight + 1;
}

QSize MainTabBar::sizeHint() const
{
    return {5 * 64, barHeight + 1};
}

void MainTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), OrvatColors::outline);
}

} // namespace orvat
