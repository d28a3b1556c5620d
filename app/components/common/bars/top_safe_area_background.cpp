/*
 * Wraps a child widget and paints a surface-coloured band over its top edge, as tall as the inset.
 * The band exists only while the inset is above 0, and relayout() places both after a change of
 * inset or size.
 */
#include "top_safe_area_background.h"

#include "app/constants/orvat_colors.h"

#include <QPainter>

namespace orvat {

namespace {

class Band : public QWidget
{
public:
    explicit Band(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("top-safe-area-background"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), OrvatColors::surface);
    }
};

} // namespace

TopSafeAreaBackground::TopSafeAreaBackground(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    m_child->setParent(this);
    setFocusProxy(m_child);
    relayout();
}

void TopSafeAreaBackground::setTopInset(int inset)
{
    m_inset = std::max(0, inset);
    if (m_inset > 0 && !m_band) {
        m_band = new Band(this);
        // A child widget created after its parent is already visible stays hidden until it is
        // shown explicitly.
        m_band->show();
    } else if (m_inset == 0 && m_band) {
        delete m_band;
        m_band = nullptr;
    }
    relayout();
}

void TopSafeAreaBackground::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TopSafeAreaBackground::relayout()
{
    // The child fills the whole area, also beneath the band, so an inset does not move or shrink
    // it; raising the band keeps it on top.
    m_child->setGeometry(rect());
    if (m_band) {
        m_band->setGeometry(0, 0, width(), m_inset);
        m_band->raise();
    }
}

} // namespace orvat
