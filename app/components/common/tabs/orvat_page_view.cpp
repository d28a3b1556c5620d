/*
 * Places pages side by side around the controller's position and turns mouse drags and sideways
 * wheel turns into moves of that position. The input handlers do not move page widgets themselves:
 * they set or animate the controller, its positionChanged() runs layoutPages(), and that builds,
 * places and hides pages and reports a new nearest page. The view therefore stands still once the
 * controller is gone.
 */
#include "orvat_page_view.h"

#include "orvat_page_controller.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

namespace orvat {

namespace {
// A drag past this share of the width moves on to the next page on release.
constexpr qreal pageTurnShare = 0.2;
// In the eighths of a degree that angleDelta() counts, so one step of a common mouse wheel.
constexpr int wheelNotch = 120;
} // namespace

OrvatPageView::OrvatPageView(int pageCount, PageBuilder builder, OrvatPageController *controller,
                             QWidget *parent)
    : QWidget(parent)
    , m_pageCount(std::max(0, pageCount))
    , m_builder(std::move(builder))
    , m_controller(controller)
    , m_pages(size_t(m_pageCount))
{
    setObjectName(QStringLiteral("orvat_page_view"));
    if (m_controller) {
        // Attaching may clamp the position and signal it. The connection is made afterwards, so
        // this does not run the builder from inside the constructor.
        m_controller->attach(this);
        connect(m_controller, &OrvatPageController::positionChanged, this,
                &OrvatPageView::layoutPages);
    }
    // Set without a signal: the page the view starts on is not a change.
    m_currentPage =
        m_pageCount > 0 ? std::clamp(int(std::lround(position())), 0, m_pageCount - 1) : 0;
}

OrvatPageView::~OrvatPageView()
{
    if (m_controller)
        m_controller->detach(this);
}

QWidget *OrvatPageView::pageWidget(int index) const
{
    if (index < 0 || index >= m_pageCount)
        return nullptr;
    return m_pages[size_t(index)];
}

void OrvatPageView::controllerDestroyed()
{
    // The controller often goes with the view's owner, whose destructor may
    // already have run: showing page 0 announces a change and may build a
    // page, so it waits for the event loop, which never comes for a view
    // that goes too.
    m_controller = nullptr;
    QMetaObject::invokeMethod(this, &OrvatPageView::layoutPages, Qt::QueuedConnection);
}

qreal OrvatPageView::position() const
{
    if (!m_controller || m_pageCount == 0)
        return 0;
    // Relies on this view still being attached, since page() is empty otherwise.
    return std::clamp(*m_controller->page(), 0.0, qreal(m_pageCount - 1));
}

void OrvatPageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPages();
}

void OrvatPageView::layoutPages()
{
    if (m_pageCount == 0)
        return;
    const qreal pos = position();
    const int w = width();
    for (int i = 0; i < m_pageCount; ++i) {
        const qreal offset = i - pos;
        // At rest on page 1 its neighbours are exactly 1.0 away and stay unbuilt; at 1.25 pages 1
        // and 2 are in view. Without a width nothing is in view, so building waits for a real
        // size.
        const bool inView = std::abs(offset) < 1.0 && w > 0;
        auto &page = m_pages[size_t(i)];
        if (inView && !page && m_builder) {
            // A null result is asked for again at the next layout with this page in view, and so
            // is a page that was deleted elsewhere, because its QPointer reads as null.
            page = m_builder(i);
            if (page) {
                page->setParent(this);
                page->show();
            }
        }
        if (!page)
            continue;
        if (inView) {
            // At position 1.25 and a width of 400, page 1 lies at -100 and page 2 at 300.
            page->setGeometry(int(std::lround(offset * w)), 0, w, height());
            page->show();
        } else {
            page->hide();
        }
    }

    // Reported last, so a listener finds the pages already placed.
    const int nearest = std::clamp(int(std::lround(pos)), 0, m_pageCount - 1);
    if (nearest != m_currentPage) {
        m_currentPage = nearest;
        emit pageChanged(nearest);
    }
}

void OrvatPageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_controller) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressPos = event->position();
    // May be fractional when the press lands in the middle of an animation; the drag then goes on
    // from there.
    m_pressPosition = position();
    event->accept();
}

void OrvatPageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || !m_controller || width() <= 0) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF delta = event->position() - m_pressPos;
    if (!m_dragging) {
        // A drag begins once it is long enough and more sideways than vertical, so a mostly
        // vertical move turns no page.
        if (std::abs(delta.x()) < QApplication::startDragDistance() ||
            std::abs(delta.x()) <= std::abs(delta.y()))
            return;
        m_dragging = true;
        // A running animation would overwrite the dragged position at its next step.
        m_controller->stopAnimation();
        setCursor(Qt::ClosedHandCursor);
    }
    // Measured from the press and not from the last move, so rounding does not add up: 100 pixels
    // to the left at a width of 400 takes 1.0 to 1.25.
    m_controller->setPosition(m_pressPosition - delta.x() / width());
    event->accept();
}

void OrvatPageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        unsetCursor();
        settleAfterDrag();
    }
    event->accept();
}

// Picks the page to rest on from the distance since the press. From 1.0, a release at 1.15 goes
// back to 1, while 1.25 gives ceil(1.05), page 2. A longer drag to 2.1 gives ceil(1.9), also page
// 2. The 1e-9 keeps a drag that ends just past the share from being rounded back to the page it
// left.
void OrvatPageView::settleAfterDrag()
{
    const qreal moved = position() - m_pressPosition;
    const int from = int(std::lround(m_pressPosition));
    int target = from;
    if (moved > pageTurnShare)
        target = int(std::ceil(position() - pageTurnShare + 1e-9));
    else if (moved < -pageTurnShare)
        target = int(std::floor(position() + pageTurnShare - 1e-9));
    target = std::clamp(target, 0, m_pageCount - 1);
    m_controller->animateToPage(target);
}

void OrvatPageView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    if (!m_controller || std::abs(delta.x()) <= std::abs(delta.y())) {
        QWidget::wheelEvent(event);
        return;
    }
    event->accept();
    // One swipe is one page: what arrives while the pages move is its tail.
    if (m_controller->isAnimating()) {
        m_wheelAccumulator = 0;
        return;
    }
    // Small touchpad steps add up: four of -30 make one turn to the next page.
    m_wheelAccumulator += delta.x();
    if (std::abs(m_wheelAccumulator) >= wheelNotch) {
        // Content moves with the fingers: a swipe to the left brings the next page.
        const int step = m_wheelAccumulator < 0 ? 1 : -1;
        m_wheelAccumulator = 0;
        // At either end the clamp makes the target the page already shown.
        const int target = std::clamp(m_currentPage + step, 0, m_pageCount - 1);
        m_controller->animateToPage(target);
    }
}

} // namespace orvat
