/*
 * Stacks a header, a tab strip and a page view, and folds the header away as the pages scroll.
 * m_offset says how many pixels of the header are pushed out at the top; relayout() derives every
 * position from it, and fold() shares a vertical wheel turn between it and the page. A chosen tab
 * sets m_target until its animation ends, while m_current is the settled page, and this pair
 * decides which page changes are announced. Input arrives through the view's own handlers, filters
 * on the page view and scroll viewports, and an application-wide watcher that lives while the view
 * is shown.
 */
#include "orvat_header_tab_view.h"

#include "app/constants/orvat_colors.h"
#include "orvat_page_controller.h"
#include "orvat_sliding_tab_strip.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {
// One step of an ordinary wheel, in the eighths of a degree that Qt's angleDelta() uses.
constexpr int wheelNotch = 120;
} // namespace

// Pointer input over the pages, seen before the rows get it: a press while a
// tab animation runs stops it; a sideways drag or wheel turn over the rows
// (which take presses and wheels themselves) turns one page.
class OrvatHeaderTabView::PointerWatcher : public QObject
{
public:
    explicit PointerWatcher(OrvatHeaderTabView *view)
        : m_view(view)
    {
        // Installed on the application because mouse events go straight to the row under the
        // pointer, at whatever depth, and a filter on the page view would not see them.
        qApp->installEventFilter(this);
    }
    ~PointerWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
            type != QEvent::MouseButtonRelease && type != QEvent::Wheel &&
            type != QEvent::TouchBegin)
            return false;
        // The application filter also sees events sent to objects that are no widgets, such as the
        // window; the cast drops those, and the ancestor test drops widgets outside the pages.
        auto *widget = qobject_cast<QWidget *>(watched);
        OrvatPageView *pages = m_view->m_pageView;
        if (!widget || !pages || (widget != pages && !pages->isAncestorOf(widget)))
            return false;
        if ((type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) && m_view->m_target)
            m_view->pressedDuringAnimation();
        // The page view drags its own pages when pressed on directly.
        if (widget == pages || !m_view->m_swipeEnabled)
            return false;
        switch (type) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                // The press is noted but not consumed, so the row still gets it. An ignored press
                // is offered to the parents in turn and passes here each time, leaving m_pressed
                // at the last widget offered it below the page view.
                m_pressed = widget;
                m_pressGlobal = mouse->globalPosition();
                m_dragging = false;
                m_turned = false;
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (!m_pressed || !(mouse->buttons() & Qt::LeftButton))
                return false;
            // Measured in global coordinates, since the rows may move under the pointer while a
            // page turns.
            const QPointF moved = mouse->globalPosition() - m_pressGlobal;
            if (!m_dragging) {
                // Up to here the row keeps its moves. The drag is taken over once it is long
                // enough and more sideways than vertical, and stays taken over until release.
                if (std::abs(moved.x()) < QApplication::startDragDistance() ||
                    std::abs(moved.x()) <= std::abs(moved.y()))
                    return false;
                m_dragging = true;
            }
            // A page 400 wide turns after 80 pixels, one 200 wide after 48 and not 40. m_turned
            // limits a press to one turn however far the drag goes, and a drag to the left goes
            // forward.
            if (!m_turned && std::abs(moved.x()) >= std::max(dragTurn, pages->width() / 5)) {
                m_turned = true;
                m_view->turnPage(moved.x() < 0 ? 1 : -1);
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            // The state is copied and cleared first because the release sent below passes through
            // this same filter. It then finds no drag and goes on to the row instead of being
            // consumed.
            const bool dragged = m_dragging;
            QPointer<QWidget> pressed = m_pressed;
            m_pressed = nullptr;
            m_dragging = false;
            if (!dragged)
                return false;
            // What was pressed lets go away from itself, so the drag is no click.
            if (pressed) {
                QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-100000, -100000),
                                 QPointF(-100000, -100000), mouse->button(), Qt::NoButton,
                                 mouse->modifiers());
                QCoreApplication::sendEvent(pressed, &away);
            }
            return true;
        }
        case QEvent::Wheel: {
            auto *wheel = static_cast<QWheelEvent *>(event);
            const QPoint angle = wheel->angleDelta();
            // Vertical and evenly slanted turns are left to the page's scrolling.
            if (std::abs(angle.x()) <= std::abs(angle.y()))
                return false;
            // What comes while the pages move is the tail of the same swipe.
            if (m_view->m_controller && m_view->m_controller->isAnimating()) {
                m_wheel = 0;
                return true;
            }
            // Touchpads send small portions, so they add up until a full notch: three turns of 40
            // make one page. What goes beyond the notch is dropped, and inverted scrolling is
            // turned back so that the direction matches the wheel.
            m_wheel += wheel->inverted() ? -angle.x() : angle.x();
            if (std::abs(m_wheel) >= wheelNotch) {
                const int step = m_wheel < 0 ? 1 : -1;
                m_wheel = 0;
                m_view->turnPage(step);
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    static constexpr int dragTurn = 48;

    OrvatHeaderTabView *m_view;
    // Guarded because the pressed row may be deleted before the release arrives.
    QPointer<QWidget> m_pressed;
    QPointF m_pressGlobal;
    bool m_dragging = false;
    bool m_turned = false;
    int m_wheel = 0;
};

OrvatHeaderTabView::OrvatHeaderTabView(QWidget *header, const QStringList &labels,
                                       PageBuilder builder, int initialIndex, QWidget *parent)
    : QWidget(parent)
    , m_header(header)
    , m_strip(new OrvatSlidingTabStrip(this))
{
    setObjectName(QStringLiteral("orvat_header_tab_view"));
    if (m_header) {
        m_header->setParent(this);
        m_header->installEventFilter(this);
        m_header->show();
    }
    connect(m_strip, &OrvatSlidingTabStrip::tabSelected, this, &OrvatHeaderTabView::onTabSelected);
    // Kept so that the destructor can cut the connection before the base class is torn down.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget *, QWidget *now) { focusChanged(now); });
    buildPages(labels, std::move(builder), initialIndex);
}

OrvatHeaderTabView::~OrvatHeaderTabView()
{
    // Closing the window while QWidget's destructor runs moves the focus;
    // this view is gone by then.
    disconnect(m_focusWatch);
}

// The watcher exists only between show and hide, so a hidden view does not inspect the
// application's events. Show events can repeat, hence the check for an existing one.
void OrvatHeaderTabView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_pointerWatcher)
        m_pointerWatcher = std::make_unique<PointerWatcher>(this);
}

void OrvatHeaderTabView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_pointerWatcher.reset();
}

// Stops at the first and last page. It leaves m_target empty, so onPageChanged() announces the
// turn as a swipe and not as a tap.
void OrvatHeaderTabView::turnPage(int step)
{
    if (!m_controller || !m_pageView || m_pageView->pageCount() == 0)
        return;
    const int next = std::clamp(m_pageView->currentPage() + step, 0, m_pageView->pageCount() - 1);
    if (next != m_pageView->currentPage())
        m_controller->animateToPage(next);
}

// Replaces pages, controller and builder together; used by the constructor and by setTabs(). The
// header offset survives, apart from the limit relayout() puts on it.
void OrvatHeaderTabView::buildPages(const QStringList &labels, PageBuilder builder, int index)
{
    if (m_pageView) {
        // The old pages may be on the call stack (a click in them asked for new tabs).
        m_pageView->hide();
        m_pageView->deleteLater();
    }
    if (m_controller)
        m_controller->deleteLater();
    m_target.reset();
    // Sized before any page is built, since setPageScrollArea() rejects an index outside it.
    m_areas.assign(size_t(labels.size()), nullptr);
    m_builder = std::move(builder);

    const int count = int(labels.size());
    // An index outside the tabs moves to the nearest one, so 9 of three tabs becomes 2; with no
    // tabs it is 0.
    m_current = count > 0 ? std::clamp(index, 0, count - 1) : 0;
    m_controller = new OrvatPageController(m_current, this);
    if (m_clock)
        m_controller->setClock(m_clock);
    const auto build = [this](int i) -> QWidget * {
        QWidget *page = m_builder ? m_builder(i) : nullptr;
        if (!page)
            return nullptr;
        // A page that is itself a scroll area is registered here unless the builder has already
        // named another one for that index.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(page); area && !m_areas[size_t(i)])
            setPageScrollArea(i, area);
        emit pageBuilt(i, page);
        return page;
    };
    m_pageView = new OrvatPageView(count, build, m_controller, this);
    m_pageView->installEventFilter(this);
    m_pageView->setVisible(!m_placeholder);
    connect(m_pageView, &OrvatPageView::pageChanged, this, &OrvatHeaderTabView::onPageChanged);
    // After the view's own handler: the view has reported its page by then.
    connect(m_controller, &OrvatPageController::positionChanged, this, [this] {
        if (m_target && m_controller && !m_controller->isAnimating())
            animationFinished();
    });

    m_strip->setLabels(labels);
    m_strip->setPageController(m_controller);
    m_strip->setSelectedIndex(m_current);
    // A newly made child lies on top of its siblings, so the strip is lifted above the page view
    // again.
    m_strip->raise();
    relayout();
}

void OrvatHeaderTabView::setTabs(const QStringList &labels, PageBuilder builder, int index)
{
    buildPages(labels, std::move(builder), index);
}

QStringList OrvatHeaderTabView::labels() const
{
    return m_strip->labels();
}

int OrvatHeaderTabView::count() const
{
    return m_pageView ? m_pageView->pageCount() : 0;
}

// While a tab animation runs this is already the tab being moved to, not the page in view.
int OrvatHeaderTabView::currentIndex() const
{
    return m_target.value_or(m_current);
}

bool OrvatHeaderTabView::isAnimating() const
{
    return m_target.has_value();
}

// Emits no currentChanged itself; onTabSelected() does that for taps. Out-of-range indexes are
// ignored.
void OrvatHeaderTabView::setCurrentIndex(int index, OrvatTabChange change)
{
    if (index < 0 || index >= count() || !m_controller)
        return;
    m_strip->setSelectedIndex(index);
    const std::optional<qreal> position = m_controller->page();
    // Animation is for taps alone, and only when the controller has a position that differs from
    // the wanted page. m_current is set before the jump, so a page change reported by it finds
    // nothing new to announce.
    if (change != OrvatTabChange::Tap || !position || *position == qreal(index)) {
        m_target.reset();
        m_current = index;
        m_controller->jumpToPage(index);
        return;
    }
    // Set before the animation starts, so that onPageChanged() recognises the pages passed on the
    // way.
    m_target = index;
    m_controller->animateToPage(index);
}

void OrvatHeaderTabView::setSwipeEnabled(bool enabled)
{
    m_swipeEnabled = enabled;
}

void OrvatHeaderTabView::setTabSelectionEnabled(bool enabled)
{
    m_selectionEnabled = enabled;
}

// A missing or hidden header counts as 0. A height that follows the width is preferred, with the
// size hint as the fallback, and the header's own minimum and maximum bound the result.
int OrvatHeaderTabView::headerHeight() const
{
    if (!m_header || m_header->isHidden())
        return 0;
    int h = m_header->hasHeightForWidth() ? m_header->heightForWidth(width()) : -1;
    if (h < 0)
        h = m_header->sizeHint().height();
    return std::clamp(h, m_header->minimumHeight(), m_header->maximumHeight());
}

// 0 shows the whole header and headerHeight() hides it fully. The signal follows the layout, so
// listeners see the new positions.
void OrvatHeaderTabView::setHeaderOffset(int offset)
{
    offset = std::clamp(offset, 0, headerHeight());
    if (offset == m_offset)
        return;
    m_offset = offset;
    relayout();
    emit headerOffsetChanged(m_offset);
}

void OrvatHeaderTabView::scrollAllToTop()
{
    for (const auto &area : m_areas) {
        if (area)
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->minimum());
    }
    setHeaderOffset(0);
}

// Zero or less returns the strip to the height it asks for itself.
void OrvatHeaderTabView::setStripHeight(int height)
{
    m_stripHeight = std::max(0, height);
    relayout();
}

// Takes ownership: the widget becomes a child and is deleted when replaced. Null brings the pages
// back. Passing the current placeholder again returns early, which keeps it from being deleted and
// reused.
void OrvatHeaderTabView::setPlaceholder(QWidget *placeholder)
{
    if (m_placeholder == placeholder)
        return;
    if (m_placeholder) {
        m_placeholder->hide();
        m_placeholder->deleteLater();
    }
    m_placeholder = placeholder;
    if (m_placeholder) {
        m_placeholder->setParent(this);
        m_placeholder->show();
    }
    if (m_pageView)
        m_pageView->setVisible(!m_placeholder);
    m_strip->raise();
    relayout();
}

// A null area clears the entry. Registering the same area again is harmless, as Qt keeps a single
// copy of a filter.
void OrvatHeaderTabView::setPageScrollArea(int index, QAbstractScrollArea *area)
{
    if (index < 0 || index >= int(m_areas.size()))
        return;
    m_areas[size_t(index)] = area;
    if (area)
        watchScrollArea(area);
}

QAbstractScrollArea *OrvatHeaderTabView::pageScrollArea(int index) const
{
    if (index < 0 || index >= int(m_areas.size()))
        return nullptr;
    return m_areas[size_t(index)];
}

QAbstractScrollArea *OrvatHeaderTabView::currentScrollArea() const
{
    return pageScrollArea(m_pageView ? m_pageView->currentPage() : -1);
}

QWidget *OrvatHeaderTabView::pageWidget(int index) const
{
    return m_pageView ? m_pageView->pageWidget(index) : nullptr;
}

void OrvatHeaderTabView::setClock(Clock *clock)
{
    // Remembered as well as passed on, because buildPages() makes a new controller that needs it
    // too.
    m_clock = clock;
    m_strip->setClock(clock);
    if (m_controller)
        m_controller->setClock(clock);
}

void OrvatHeaderTabView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void OrvatHeaderTabView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect strip = m_strip->geometry();
    painter.fillRect(strip, OrvatColors::surface);
    // QRect::bottom() is the last row inside the rectangle, so the line lies within the strip and
    // not below it.
    painter.fillRect(QRect(0, strip.bottom(), width(), 1), OrvatColors::outline);
}

void OrvatHeaderTabView::relayout()
{
    const int w = width();
    const int headerH = headerHeight();
    // The header may have become lower since the offset was set, so the offset is brought back
    // within it.
    if (m_offset > headerH) {
        m_offset = headerH;
        emit headerOffsetChanged(m_offset);
    }
    if (m_header && !m_header->isHidden())
        m_header->setGeometry(0, -m_offset, w, headerH);
    const int stripH = m_stripHeight > 0 ? m_stripHeight : m_strip->sizeHint().height();
    // The header keeps its full height and slides out at the top. With a header of 200, an offset
    // of 50, a strip of 48 and a view 800 high, the strip starts at 150 and the pages get 602 from
    // 198 down.
    const int stripTop = headerH - m_offset;
    m_strip->setGeometry(0, stripTop, w, stripH);
    const QRect body(0, stripTop + stripH, w, std::max(0, height() - stripTop - stripH));
    if (m_placeholder)
        m_placeholder->setGeometry(body);
    if (m_pageView)
        m_pageView->setGeometry(body);
}

void OrvatHeaderTabView::onTabSelected(int index)
{
    if (!m_selectionEnabled || index < 0 || index >= count())
        return;
    // Compared with the target during an animation, so a second tap on the same tab does nothing.
    if (index == currentIndex())
        return;
    setCurrentIndex(index, OrvatTabChange::Tap);
    emit currentChanged(index, OrvatTabChange::Tap);
}

void OrvatHeaderTabView::onPageChanged(int index)
{
    if (m_target) {
        // Pages passed on the way to a chosen tab are not changes of their own.
        if (m_controller && m_controller->isAnimating())
            return;
        // Arrival at the target was announced when the tab was chosen; animationFinished() settles
        // m_current.
        if (index == *m_target)
            return;
        // A drag stopped the animation: from here the pages move by hand.
        m_target.reset();
    }
    m_strip->setSelectedIndex(index);
    if (index == m_current)
        return;
    m_current = index;
    emit currentChanged(index, OrvatTabChange::Swipe);
}

// Takes the page actually in view, not the target, as the settled one, and emits nothing because
// the tap was announced at its start.
void OrvatHeaderTabView::animationFinished()
{
    if (m_target && m_pageView)
        m_current = m_pageView->currentPage();
    m_target.reset();
}

// Settles on the page in view. After a tap from tab 0 to 3, a press while page 1 shows makes 1
// current and announces it, since listeners were last told 3.
void OrvatHeaderTabView::pressedDuringAnimation()
{
    if (!m_target || !m_controller || !m_pageView)
        return;
    const int shown = m_pageView->currentPage();
    // Dropped before the jump, or the positionChanged handler would take the jump for the end of
    // the tab's animation.
    m_target.reset();
    m_controller->jumpToPage(shown);
    m_current = shown;
    m_strip->setSelectedIndex(shown);
    emit currentChanged(shown, OrvatTabChange::Press);
}

void OrvatHeaderTabView::watchScrollArea(QAbstractScrollArea *area)
{
    // Wheel events over a scroll area are delivered to its viewport, not to the area itself.
    area->viewport()->installEventFilter(this);
}

// Returns the part the header could not use. With a header of 200 folded by 180, a delta of 50
// uses 20 and returns 30; folded by 20, a delta of -50 returns -30.
int OrvatHeaderTabView::fold(int delta)
{
    const int before = m_offset;
    setHeaderOffset(m_offset + delta);
    return delta - (m_offset - before);
}

namespace {

// Pixels the content should move up (negative: down) for a vertical wheel
// turn, as a scroll area would move it; nothing for a sideways turn.
std::optional<int> verticalWheelPixels(const QWheelEvent *event, const QAbstractScrollArea *area)
{
    const QPoint angle = event->angleDelta();
    const QPoint pixels = event->pixelDelta();
    if (std::abs(angle.x()) > std::abs(angle.y()) || (angle.isNull() && pixels.isNull()))
        return std::nullopt;
    // Exact pixels from a touchpad are preferred to the angle; the sign flips because Qt counts a
    // turn away from the user as positive.
    if (!pixels.isNull())
        return -pixels.y();
    const int step = area ? std::max(1, area->verticalScrollBar()->singleStep()) : 20;
    // One notch down at 3 lines of 20 pixels gives 60. Multiplying before dividing keeps small
    // turns: an angle of -15 still gives 7.
    return -angle.y() * QApplication::wheelScrollLines() * step / wheelNotch;
}

} // namespace

// True means the turn is used up here; false lets the page scroll by itself. Downwards the header
// folds first and the page gets the rest; upwards the page goes to its top before the header
// returns.
bool OrvatHeaderTabView::wheelOnPage(QAbstractScrollArea *area, QWheelEvent *event)
{
    const std::optional<int> pixels = verticalWheelPixels(event, area);
    if (!pixels || *pixels == 0)
        return false;
    QScrollBar *bar = area ? area->verticalScrollBar() : nullptr;
    if (*pixels > 0) {
        if (m_offset >= headerHeight())
            return false;
        const int rest = fold(*pixels);
        if (rest > 0 && bar)
            bar->setValue(bar->value() + rest);
        return true;
    }
    if (bar && bar->value() > bar->minimum())
        return false;
    if (m_offset == 0)
        return false; // the page's own pull at its top
    fold(*pixels);
    return true;
}

// The page does not see these turns, so its scroll bar is moved from here in both directions.
void OrvatHeaderTabView::wheelEvent(QWheelEvent *event)
{
    // Turns over the header or the strip scroll the current page too.
    QAbstractScrollArea *area = currentScrollArea();
    const std::optional<int> pixels = verticalWheelPixels(event, area);
    if (!pixels) {
        QWidget::wheelEvent(event);
        return;
    }
    event->accept();
    QScrollBar *bar = area ? area->verticalScrollBar() : nullptr;
    if (*pixels > 0) {
        const int rest = fold(*pixels);
        if (rest > 0 && bar)
            bar->setValue(bar->value() + rest);
        return;
    }
    int rest = *pixels;
    if (bar) {
        const int before = bar->value();
        bar->setValue(before + rest);
        // The bar stops at its minimum, and what it could not use unfolds the header: from 30, a
        // turn of -50 moves the bar to 0 and leaves -20.
        rest -= bar->value() - before;
    }
    fold(rest);
}

// The header is a child: its updateGeometry() lands here.
bool OrvatHeaderTabView::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

bool OrvatHeaderTabView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_header && type == QEvent::LayoutRequest) {
        relayout();
        return false;
    }
    // With swiping off, presses, drags and sideways wheel turns on the page view itself are
    // consumed, while vertical turns still pass.
    if (watched == m_pageView && !m_swipeEnabled) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
            type == QEvent::MouseButtonRelease)
            return true;
        if (type == QEvent::Wheel) {
            const QPoint angle = static_cast<QWheelEvent *>(event)->angleDelta();
            return std::abs(angle.x()) > std::abs(angle.y());
        }
        return false;
    }
    if (type == QEvent::Wheel) {
        QAbstractScrollArea *area = currentScrollArea();
        // Compared with the current page's viewport because viewports of other pages, once
        // registered, keep their filter.
        if (area && watched == area->viewport())
            return wheelOnPage(area, static_cast<QWheelEvent *>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void OrvatHeaderTabView::focusChanged(QWidget *now)
{
    // Unfolds the header when the focus enters something inside it, so that a widget reached with
    // Tab is not left out of sight.
    if (now && m_header && m_header->isAncestorOf(now))
        setHeaderOffset(0);
}

} // namespace orvat
