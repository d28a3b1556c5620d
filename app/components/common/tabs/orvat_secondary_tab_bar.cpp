/*
 * Puts a sliding tab strip on a surface-coloured bar with a one-pixel line below it. Labels,
 * selection and position live in the strip, and the bar passes calls through to it. A
 * tabSelected() from the strip is passed on without selecting anything, so the owner answers with
 * setSelectedIndex(). The bar itself keeps the layout and the text scale, from which applyLayout()
 * derives the strip's sizing and the fixed height.
 */
#include "orvat_secondary_tab_bar.h"

#include "app/constants/orvat_colors.h"
#include "orvat_sliding_tab_strip.h"

#include <QPainter>
#include <cmath>

namespace orvat {

namespace {
constexpr int labelPixelSize = 14;
constexpr int sideInset = 16;
constexpr int borderWidth = 1;
} // namespace

OrvatSecondaryTabBar::OrvatSecondaryTabBar(const QStringList &labels, int selectedIndex,
                                           OrvatPageController *controller,
                                           OrvatTabBarLayout layout, QWidget *parent)
    : QWidget(parent)
    , m_strip(new OrvatSlidingTabStrip(this))
    , m_layout(layout)
{
    setObjectName(QStringLiteral("orvat_secondary_tab_bar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // paintEvent() must cover the whole widget for this; an area left out would keep stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Focus given to the bar goes to the strip, which handles the arrow keys.
    setFocusProxy(m_strip);

    m_strip->setSideInset(sideInset);
    m_strip->setLabelPixelSize(labelPixelSize);
    m_strip->setLabels(labels);
    m_strip->setSelectedIndex(selectedIndex);
    m_strip->setPageController(controller);
    connect(m_strip, &OrvatSlidingTabStrip::tabSelected, this, &OrvatSecondaryTabBar::tabSelected);
    applyLayout();
}

void OrvatSecondaryTabBar::setLabels(const QStringList &labels)
{
    m_strip->setLabels(labels);
}

QStringList OrvatSecondaryTabBar::labels() const
{
    return m_strip->labels();
}

void OrvatSecondaryTabBar::setSelectedIndex(int index)
{
    m_strip->setSelectedIndex(index);
}

int OrvatSecondaryTabBar::selectedIndex() const
{
    return m_strip->selectedIndex();
}

void OrvatSecondaryTabBar::setPageController(OrvatPageController *controller)
{
    m_strip->setPageController(controller);
}

void OrvatSecondaryTabBar::setTabBarLayout(OrvatTabBarLayout layout)
{
    m_layout = layout;
    applyLayout();
}

void OrvatSecondaryTabBar::setTextScale(qreal textScale)
{
    m_textScale = textScale;
    m_strip->setTextScale(textScale);
    applyLayout();
}

void OrvatSecondaryTabBar::setClock(Clock *clock)
{
    m_strip->setClock(clock);
}

int OrvatSecondaryTabBar::stripHeight(OrvatTabBarLayout layout, qreal textScale)
{
    if (layout == OrvatTabBarLayout::Compact)
        return 48;
    // At scale 1 the text needs 35.6, so the minimum of 44 holds; at scale 2 it needs 55.2, which
    // gives 56. The 1e-9 stops a whole number with a tiny floating-point excess from being rounded
    // up by one.
    return std::max(44, int(std::ceil(labelPixelSize * textScale * 1.4 + 16 - 1e-9)));
}

// Both branches set the same four properties, so nothing of the former layout remains after a
// switch.
void OrvatSecondaryTabBar::applyLayout()
{
    if (m_layout == OrvatTabBarLayout::Expanded) {
        m_strip->setSizing(OrvatTabSizing::Expanded);
        m_strip->setGap(0);
        m_strip->setMinTabWidth(0);
        m_strip->setIndicatorWidth(24);
    } else {
        m_strip->setSizing(OrvatTabSizing::Uniform);
        m_strip->setGap(24);
        m_strip->setMinTabWidth(80);
        m_strip->setIndicatorWidth(0);
    }
    setFixedHeight(stripHeight(m_layout, m_textScale) + borderWidth);
    updateGeometry();
    // A resize event comes late for a hidden bar and not at all when the size stays the same, so
    // the strip is placed here directly. The handler does not read its event, hence the null.
    resizeEvent(nullptr);
}

QSize OrvatSecondaryTabBar::sizeHint() const
{
    return {m_strip->sizeHint().width(), stripHeight(m_layout, m_textScale) + borderWidth};
}

QSize OrvatSecondaryTabBar::minimumSizeHint() const
{
    // Zero width lets the bar become narrower than its tabs; the strip then scrolls.
    return {0, stripHeight(m_layout, m_textScale) + borderWidth};
}

void OrvatSecondaryTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int strip = height() - borderWidth;
    painter.fillRect(QRect(0, 0, width(), strip), OrvatColors::surface);
    painter.fillRect(QRect(0, strip, width(), borderWidth), OrvatColors::outline);
}

void OrvatSecondaryTabBar::resizeEvent(QResizeEvent *)
{
    m_strip->setGeometry(0, 0, width(), std::max(0, height() - borderWidth));
}

} // namespace orvat
