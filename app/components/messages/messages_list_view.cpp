/*
 * Ties a list view to a pull gesture, a refresh indicator and a table of image loads. A vertical
 * wheel event goes to the gesture first and scrolls the list only when the gesture declines it. A
 * completed pull runs aboutToRefresh() and then emits refreshRequested(); the indicator's
 * refreshing state is set separately through setRefreshing().
 */
#include "messages_list_view.h"

#include "app/components/common/paged_list/list_accessibility.h"
#include "app/components/common/paged_list/orvat_refresh_indicator.h"
#include "app/components/common/paged_list/pull_gesture.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace orvat {

// The indicator and the gesture both receive m_clock, so it has to stay declared before them in
// the class: members are initialised in declaration order.
MessagesListView::MessagesListView(QWidget *parent)
    : QListView(parent)
    , m_indicator(new OrvatRefreshIndicator(m_clock, this))
    , m_pull(std::make_unique<PullGesture>(m_clock, m_indicator, [this] {
        aboutToRefresh();
        emit refreshRequested();
    }))
{
    markPaintedListAccessible(this);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setMouseTracking(true);
    // With per-pixel scrolling a step is counted in pixels, not rows.
    verticalScrollBar()->setSingleStep(48);
}

// Defined here because the header only forward-declares PullGesture, and unique_ptr needs the full
// type to delete it.
MessagesListView::~MessagesListView() = default;

void MessagesListView::setImageLoader(NetworkImageLoader *loader)
{
    m_loader = loader;
}

void MessagesListView::setClock(Clock *clock)
{
    m_clock.set(clock);
}

void MessagesListView::setRefreshing(bool refreshing)
{
    if (refreshing)
        endPull();
    m_indicator->setRefreshing(refreshing);
    m_indicator->placeOver(viewport()->geometry());
}

void MessagesListView::requestImage(const ImageRequest &request)
{
    // Entries stay in the table after a load ends, so a repaint does not ask for the same request
    // again.
    if (!m_loader || m_loads.count(request))
        return;
    // The callback may run after the viewport is gone; the QPointer is null by then.
    QPointer<QWidget> target = viewport();
    m_loads.emplace(request, m_loader->load(request, [target](const ImageLoadResult &) {
        if (target)
            target->update();
    }));
}

void MessagesListView::pull(qreal pixels)
{
    m_pull->pull(pixels);
}

void MessagesListView::endPull()
{
    m_pull->end();
}

qreal MessagesListView::sidewaysDelta(const QWheelEvent *event)
{
    // Without pixel deltas the angle is used: a usual notch of 120 becomes 30 px.
    const qreal dx =
        event->pixelDelta().isNull() ? event->angleDelta().x() / 4.0 : event->pixelDelta().x();
    return event->inverted() ? -dx : dx;
}

void MessagesListView::pullOrScroll(QWheelEvent *event)
{
    if (!m_pull->wheel(event, verticalScrollBar()))
        QListView::wheelEvent(event);
}

void MessagesListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // The viewport has its new geometry only after the base class has handled the resize.
    m_indicator->placeOver(viewport()->geometry());
}

} // namespace orvat
