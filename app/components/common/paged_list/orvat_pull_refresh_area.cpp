/*
 * Wheel events go first to the pull gesture, and the area scrolls only on those it declines; a
 * full pull calls onRefresh, and setRefreshing swaps the pull for the spinner.
 */
#include "orvat_pull_refresh_area.h"

#include "orvat_refresh_indicator.h"
#include "pull_gesture.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace orvat {

OrvatPullRefreshArea::OrvatPullRefreshArea(std::shared_ptr<Clock> clock, QWidget *parent)
    : QScrollArea(parent)
    , m_clockOwner(std::move(clock))
    , m_indicator(new OrvatRefreshIndicator(m_clock, this))
    , m_pull(std::make_unique<PullGesture>(m_clock, m_indicator, [this] {
        if (onRefresh)
            onRefresh();
    }))
{
    m_clock.set(m_clockOwner.get());
}

OrvatPullRefreshArea::~OrvatPullRefreshArea() = default;

void OrvatPullRefreshArea::setRefreshing(bool refreshing)
{
    // The gesture and the spinner share one indicator, so the pull ends first.
    if (refreshing)
        m_pull->end();
    m_indicator->setRefreshing(refreshing);
    m_indicator->placeOver(viewport()->geometry());
}

void OrvatPullRefreshArea::wheelEvent(QWheelEvent *event)
{
    if (!m_pull->wheel(event, verticalScrollBar()))
        QScrollArea::wheelEvent(event);
}

void OrvatPullRefreshArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The indicator is a sibling of the viewport and does not follow its size by itself.
    m_indicator->placeOver(viewport()->geometry());
}

} // namespace orvat
