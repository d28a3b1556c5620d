#include "orvat_pull_refresh_area.h"

#include "orvat_refresh_indicator.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace orvat {

OrvatPullRefreshArea::OrvatPullRefreshArea(std::shared_ptr<Clock> clock, QWidget *parent)
    : QScrollArea(parent)
    , m_clockOwner(std::move(clock))
    , m_indicator(new OrvatRefreshIndicator(m_clock, this))
{
    m_clock.set(m_clockOwner.get());
}

OrvatPullRefreshArea::~OrvatPullRefreshArea()
{
    m_reset.cancel();
}

void OrvatPullRefreshArea::setRefreshing(bool refreshing)
{
    if (refreshing)
        endPull();
    m_indicator->setRefreshing(refreshing);
    m_indicator->placeOver(viewport()->geometry());
}

void OrvatPullRefreshArea::wheelEvent(QWheelEvent *event)
{
    const int dy =
        event->pixelDelta().isNull() ? event->angleDelta().y() * 40 / 120 : event->pixelDelta().y();
    const QScrollBar *bar = verticalScrollBar();
    if (dy > 0 && bar->value() <= bar->minimum()) {
        if (event->phase() != Qt::ScrollMomentum)
            pull(dy);
        event->accept();
        return;
    }
    if (m_pulled > 0)
        endPull();
    QScrollArea::wheelEvent(event);
}

void OrvatPullRefreshArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    m_indicator->placeOver(viewport()->geometry());
}

void OrvatPullRefreshArea::pull(qreal pixels)
{
    if (m_indicator->isRefreshing())
        return;
    m_pulled += pixels;
    m_reset.cancel();
    if (m_pulled >= pullDistance) {
        endPull();
        if (onRefresh)
            onRefresh();
        return;
    }
    m_indicator->setPull(m_pulled / pullDistance);
    m_reset = m_clock.get().singleShot(std::chrono::milliseconds(300), [this] { endPull(); });
}

void OrvatPullRefreshArea::endPull()
{
    m_reset.cancel();
    m_pulled = 0;
    m_indicator->setPull(0);
}

} // namespace orvat
