#include "messages_list_view.h"

#include "app/components/common/paged_list/orvat_refresh_indicator.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace orvat {

namespace {

constexpr int pullPerWheelNotch = 40;
constexpr auto pullIdleReset = std::chrono::milliseconds(300);

} // namespace

MessagesListView::MessagesListView(QWidget *parent)
    : QListView(parent)
    , m_indicator(new OrvatRefreshIndicator(m_clock, this))
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setMouseTracking(true);
    verticalScrollBar()->setSingleStep(48);
}

MessagesListView::~MessagesListView()
{
    m_pullReset.cancel();
}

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
    if (!m_loader || m_loads.count(request))
        return;
    QPointer<QWidget> target = viewport();
    m_loads.emplace(request, m_loader->load(request, [target](const ImageLoadResult &) {
        if (target)
            target->update();
    }));
}

void MessagesListView::pull(qreal pixels)
{
    if (m_indicator->isRefreshing())
        return;
    m_pulled = std::max<qreal>(0, m_pulled + pixels);
    m_pullReset.cancel();
    if (m_pulled >= pullDistance) {
        m_pulled = 0;
        m_indicator->setPull(1);
        aboutToRefresh();
        emit refreshRequested();
        if (!m_indicator->isRefreshing())
            m_indicator->setPull(0);
        return;
    }
    m_indicator->setPull(m_pulled / pullDistance);
    m_pullReset = m_clock.get().singleShot(pullIdleReset, [this] { endPull(); });
}

void MessagesListView::endPull()
{
    m_pullReset.cancel();
    m_pulled = 0;
    m_indicator->setPull(0);
}

qreal MessagesListView::sidewaysDelta(const QWheelEvent *event)
{
    const qreal dx =
        event->pixelDelta().isNull() ? event->angleDelta().x() / 4.0 : event->pixelDelta().x();
    return event->inverted() ? -dx : dx;
}

void MessagesListView::pullOrScroll(QWheelEvent *event)
{
    const int dy = event->pixelDelta().isNull() ? event->angleDelta().y() * pullPerWheelNotch / 120
                                                : event->pixelDelta().y();
    const QScrollBar *bar = verticalScrollBar();
    if (dy > 0 && bar->value() <= bar->minimum()) {
        if (event->phase() != Qt::ScrollMomentum)
            pull(dy);
        event->accept();
        return;
    }
    if (m_pulled > 0)
        endPull();
    QListView::wheelEvent(event);
}

void MessagesListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    m_indicator->placeOver(viewport()->geometry());
}

} // namespace orvat
