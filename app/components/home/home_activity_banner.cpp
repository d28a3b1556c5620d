/*
 * Shows a rounded carousel of banners that advances by itself and pauses while the user drags or
 * swipes. setBanners() is the entry point: it rebuilds the page view when the number of banners
 * changes and otherwise only rebinds the existing pages. A page change updates the pages, emits
 * pageChanged() and arms the next one-shot timer, which keeps the cycle going. The page view's
 * input passes through an event filter here, which tells taps from drags. From back to front lie
 * the painted box, the backdrop picture, the page view and the corner overlay.
 */
#include "home_activity_banner.h"

#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_page_view.h"
#include "app/constants/orvat_colors.h"
#include "app/core/platform/platform_providers.h"
#include "framework/async/clock.h"
#include "framework/widgets/provider_scope.h"
#include "home_banner_page.h"
#include "home_image_placeholder.h"
#include "home_text_scale.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWheelEvent>
#include <cmath>
#include <optional>

namespace orvat {

namespace {

constexpr qreal kRadius = 16;
constexpr QColor kBackground{0x1E, 0x5E, 0x44};

// An ease-in-out curve, slow at both ends and symmetric about the middle.
QEasingCurve advanceCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// Paints the page's background into the carousel's corners, so the pictures
// look clipped to its rounded box.
class RoundCorners : public QWidget
{
public:
    explicit RoundCorners(QWidget *parent)
        : QWidget(parent)
    {
        // The overlay covers the whole carousel, so without this it would swallow the presses
        // meant for the pages.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath inside;
        inside.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        // The parent is the carousel itself; what lies behind its corners is the parent's parent,
        // so that palette supplies the color. The fixed page color serves when there is no such
        // widget.
        QWidget *below = parentWidget() ? parentWidget()->parentWidget() : nullptr;
        const QColor face =
            below ? below->palette().color(QPalette::Window) : OrvatColors::pageBackground;
        // Only the area between the square and the rounded outline is filled, which leaves the
        // pictures uncovered.
        painter.fillPath(outside.subtracted(inside), face);
    }
};

} // namespace

HomeActivityBanner::HomeActivityBanner(QWidget *parent)
    : QWidget(parent)
    , m_controller(new OrvatPageController(0, this))
    , m_backdrop(new OrvatNetworkImage(QString(), this))
{
    setObjectName(QStringLiteral("home-activity-banner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_backdrop->setObjectName(QStringLiteral("home-activity-banner-background"));
    m_backdrop->setFit(ImageFit::Cover);
    m_backdrop->setPlaceholder(new HomeImagePlaceholder(HomeImagePlaceholderVariant::banner));
    m_backdrop->setErrorBuilder(
        [] { return new HomeImagePlaceholder(HomeImagePlaceholderVariant::banner); });
    m_backdrop->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Stays hidden until refreshBackdrop() has a banner to show.
    m_backdrop->hide();
    auto *corners = new RoundCorners(this);
    corners->setObjectName(QStringLiteral("home-activity-banner-corners"));
}

HomeActivityBanner::~HomeActivityBanner()
{
    // Stops the timer first, so no advance can start while the views are being taken down.
    m_timer.cancel();
    // Every view, also one on its way out, goes before the controller it
    // was made with, and unwatched: a view being destroyed is no view to
    // compare with any more.
    const QList<OrvatPageView *> views = findChildren<OrvatPageView *>(Qt::FindDirectChildrenOnly);
    for (OrvatPageView *view : views)
        view->removeEventFilter(this);
    // This includes views already handed to deleteLater(). Qt drops the pending deletion of an
    // object that is destroyed earlier, so none is deleted twice.
    qDeleteAll(views);
}

void HomeActivityBanner::setClock(std::shared_ptr<Clock> clock)
{
    m_clock = std::move(clock);
    m_controller->setClock(m_clock.get());
    // A running countdown belongs to the old clock, so it is started afresh on the new one. With
    // no countdown running there is nothing to move.
    if (m_timer.isActive())
        restartAutoPlay();
}

// Finds the clock on first use and keeps it: the one from the surrounding provider scope, or a
// system clock outside any scope. The controller is given the same clock, so animations and
// auto-advance run on one time source.
Clock &HomeActivityBanner::clock()
{
    if (!m_clock) {
        if (ProviderContainer *container = ProviderScope::containerOf(this))
            m_clock = container->read(clockProvider);
        else
            m_clock = std::make_shared<SystemClock>();
        m_controller->setClock(m_clock.get());
    }
    return *m_clock;
}

int HomeActivityBanner::pageInView() const
{
    // The controller knows it before the view exists (pages are built while it is made).
    const std::optional<qreal> position = m_controller->page();
    if (!position || m_banners.isEmpty())
        return selectedClamped();
    // In mid-swipe the position is fractional, so the nearest page counts: 1.4 gives 1 and 1.6
    // gives 2. The clamp covers a position left over from a longer list.
    return std::clamp(int(std::lround(*position)), 0, int(m_banners.size()) - 1);
}

// m_selected holds the caller's index unchecked, so readers go through this clamp: with 3 banners,
// 7 gives 2 and -1 gives 0.
int HomeActivityBanner::selectedClamped() const
{
    if (m_banners.isEmpty())
        return 0;
    return std::clamp(m_selected, 0, int(m_banners.size()) - 1);
}

void HomeActivityBanner::setBanners(QList<HomeBanner> banners, int selectedIndex)
{
    // Has to be compared before the move below replaces the old list.
    const bool countChanged = banners.size() != m_banners.size();
    m_banners = std::move(banners);
    m_selected = selectedIndex;
    if (m_banners.isEmpty()) {
        m_timer.cancel();
        // The press and drag state goes with the view, since no release will arrive from it to
        // clear them.
        m_dragging = false;
        m_pressed = false;
        if (m_view) {
            m_view->hide();
            // The view is deleted later rather than at once, because this call may come from a
            // handler of one of its own signals.
            m_view->deleteLater();
            m_view = nullptr;
        }
        refreshBackdrop();
        refreshAccessibility();
        updateGeometry();
        update();
        return;
    }
    // Called for its side effect: it gives the controller its clock before pages are built or
    // moved.
    clock();
    if (!m_view || countChanged)
        rebuildPages();
    else
        rebindPages();
    const int target = selectedClamped();
    const std::optional<qreal> position = m_controller->page();
    // The jump is skipped when the nearest page is already the target, so a refresh with the same
    // selection does not disturb the view.
    if (position && int(std::lround(*position)) != target)
        m_controller->jumpToPage(target);
    // A list of the same size leaves the running countdown alone, so frequent data refreshes do
    // not keep putting off the next advance.
    if (countChanged)
        restartAutoPlay();
    refreshBackdrop();
    refreshAccessibility();
    updateGeometry();
    update();
}

void HomeActivityBanner::rebuildPages()
{
    if (m_view) {
        disconnect(m_view, nullptr, this, nullptr);
        // The filter is removed before hide(). Otherwise the Hide event would reach eventFilter()
        // and could end a drag and restart auto-play in the middle of the rebuild.
        m_view->removeEventFilter(this);
        m_view->hide();
        m_view->deleteLater();
        m_view = nullptr;
    }
    m_dragging = false;
    m_pressed = false;
    // Moves the controller before the new view attaches to it, so the pages built below already
    // learn the right page in view.
    m_controller->jumpToPage(selectedClamped());
    auto *view = new OrvatPageView(
        int(m_banners.size()),
        [this](int index) -> QWidget * {
            auto *page = new HomeBannerPage;
            // Pages let the mouse through to the page view, which decides between drag and tap.
            // The event filter passes a tap back by calling click(), which leads to bannerTapped.
            page->setAttribute(Qt::WA_TransparentForMouseEvents);
            connect(page, &QAbstractButton::clicked, this, &HomeActivityBanner::bannerTapped);
            // The builder reads the current list when it runs, not a copy from its creation, so an
            // index past the end is left unbound.
            if (index < m_banners.size())
                page->bind(m_banners[index], index, int(m_banners.size()), pageInView(),
                           homeTextScale(this),
                           cacheWidth(width(), devicePixelRatioF(),
                                      screen() ? screen()->size().width() : 0));
            return page;
        },
        m_controller, this);
    view->setObjectName(QStringLiteral("home-activity-banner-pages"));
    view->installEventFilter(this);
    connect(view, &OrvatPageView::pageChanged, this, &HomeActivityBanner::handlePageChanged);
    m_view = view;
    view->setGeometry(rect());
    view->show();
    // Stacked over the backdrop, under the corners.
    view->stackUnder(findChild<QWidget *>(QStringLiteral("home-activity-banner-corners"),
                                          Qt::FindDirectChildrenOnly));
}

// Gives existing pages their data, text scale and decode width again without replacing them.
// page() returns null for a page that has no widget, and those are skipped.
void HomeActivityBanner::rebindPages()
{
    if (!m_view)
        return;
    const int decode =
        cacheWidth(width(), devicePixelRatioF(), screen() ? screen()->size().width() : 0);
    for (int i = 0; i < m_banners.size(); ++i) {
        if (HomeBannerPage *shown = page(i))
            shown->bind(m_banners[i], i, int(m_banners.size()), pageInView(), homeTextScale(this),
                        decode);
    }
}

OrvatPageView *HomeActivityBanner::pageView() const
{
    return m_view;
}

HomeBannerPage *HomeActivityBanner::page(int index) const
{
    return m_view ? qobject_cast<HomeBannerPage *>(m_view->pageWidget(index)) : nullptr;
}

int HomeActivityBanner::currentPage() const
{
    return m_view ? m_view->currentPage() : 0;
}

// Counts from one for the reader: the first of three pages gives "1/3".
QString HomeActivityBanner::counterText() const
{
    if (m_banners.isEmpty())
        return {};
    return QStringLiteral("%1/%2").arg(currentPage() + 1).arg(m_banners.size());
}

void HomeActivityBanner::restartAutoPlay()
{
    m_timer.cancel();
    // A single banner has nowhere to advance to, and during a drag the timer stays off until
    // endDrag() calls this again.
    if (m_banners.size() < 2 || m_dragging)
        return;
    const QPointer<HomeActivityBanner> self(this);
    // One shot per page, not a repeating timer, so each page gets the full delay however the
    // previous change came about. The guarded pointer makes a late callback harmless once the
    // carousel is gone.
    m_timer = clock().singleShot(autoAdvanceDelay, [self] {
        if (self)
            self->autoAdvance();
    });
}

void HomeActivityBanner::autoAdvance()
{
    if (!m_view || !m_controller->hasClients() || m_banners.size() < 2)
        return;
    const int count = int(m_banners.size());
    const std::optional<qreal> position = m_controller->page();
    const int current =
        std::clamp(position ? int(std::lround(*position)) : selectedClamped(), 0, count - 1);
    // The remainder wraps the last page to the first: with 3 pages, page 2 leads to (2 + 1) % 3 =
    // 0. The next countdown is started by handlePageChanged().
    m_controller->animateToPage((current + 1) % count, advanceDuration, advanceCurve());
}

// Runs for automatic and manual page changes alike, so a swipe also restarts the full delay.
void HomeActivityBanner::handlePageChanged(int index)
{
    for (int i = 0; i < m_banners.size(); ++i) {
        if (HomeBannerPage *shown = page(i))
            shown->showCurrent(index, clock());
    }
    emit pageChanged(index);
    refreshAccessibility();
    // A page can change while the finger still holds it; the countdown then waits for endDrag().
    if (!m_dragging)
        restartAutoPlay();
}

void HomeActivityBanner::beginDrag()
{
    m_dragging = true;
    m_timer.cancel();
}

// Does nothing without a drag, so release, scroll end and hide may all call it without restarting
// the countdown needlessly.
void HomeActivityBanner::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    restartAutoPlay();
}

// Only watches the page view's events and hands them on to the base class, so the view still does
// its own paging.
bool HomeActivityBanner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = true;
            m_pressPos = mouse->position();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pressed || m_dragging)
            break;
        // The view's own rule for when a press becomes a drag.
        const QPointF delta = mouse->position() - m_pressPos;
        // With a start distance of 10, a move of (12, 5) is a drag, while (12, 20) is not because
        // it is mostly vertical. Until this holds, the release can still count as a tap.
        if (std::abs(delta.x()) >= QApplication::startDragDistance() &&
            std::abs(delta.x()) > std::abs(delta.y()))
            beginDrag();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !m_pressed)
            break;
        m_pressed = false;
        if (m_dragging) {
            endDrag();
        } else if (m_view->rect().contains(mouse->position().toPoint())) {
            if (HomeBannerPage *shown = page(currentPage()))
                shown->click();
        }
        break;
    }
    case QEvent::Wheel: {
        // A touchpad swipe comes in phases: its fingers hold the pages.
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        switch (wheel->phase()) {
        case Qt::ScrollBegin:
            break;
        case Qt::ScrollUpdate:
            // Only mostly horizontal swipes hold the carousel. Vertical ones leave the countdown
            // running.
            if (!m_dragging && std::abs(delta.x()) > std::abs(delta.y()))
                beginDrag();
            break;
        case Qt::ScrollEnd:
            endDrag();
            break;
        // Wheel events without a begin or end phase, as from an ordinary mouse wheel, do not pause
        // auto-play: no end event would follow to resume it.
        default:
            break;
        }
        break;
    }
    // A view hidden in mid-press may never get its release, which would leave auto-play paused for
    // good.
    case QEvent::Hide:
        m_pressed = false;
        endDrag();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void HomeActivityBanner::refreshBackdrop()
{
    if (m_banners.isEmpty()) {
        m_backdrop->hide();
        m_backdrop->setAddress(QString());
        return;
    }
    // The decode width goes in before the address, so it is already known when the new picture is
    // asked for.
    applyDecodeWidth();
    // The backdrop follows the selection given to setBanners(), not the page being swiped to.
    m_backdrop->setAddress(m_banners[selectedClamped()].imageUrl);
    m_backdrop->setGeometry(rect());
    m_backdrop->show();
    m_backdrop->lower();
}

void HomeActivityBanner::applyDecodeWidth()
{
    m_backdrop->setDecodeSize(QSize(
        cacheWidth(width(), devicePixelRatioF(), screen() ? screen()->size().width() : 0), 0));
}

void HomeActivityBanner::refreshAccessibility()
{
    setAccessibleName(m_banners.isEmpty() ? QString() : QStringLiteral("活动推荐"));
    setAccessibleDescription(counterText());
}

int HomeActivityBanner::heightFor(int width) const
{
    if (m_banners.isEmpty())
        return 0;
    return heightFor(m_banners, width, homeTextScale(this));
}

// Measures each title and takes the tallest, so the height stays the same from page to page. The
// width left for text shrinks with the number of banners: 390 wide with 3 banners leaves 390 - 32
// - 50 - 8 = 300.
int HomeActivityBanner::heightFor(const QList<HomeBanner> &banners, int width, double textScale)
{
    const int count = int(banners.size());
    const qreal textWidth = std::max(1, width - 32 - (12 * count + 14) - 8);
    const QFont font = bannerTitleFont(textScale);
    qreal tallest = 0;
    for (const HomeBanner &banner : banners)
        tallest = std::max(tallest, layoutBannerTitle(banner.title, font, textWidth).height);
    const qreal wanted = tallest + 11 * textScale + 8 + 48;
    // Rounded up so that the text is not cut by a fraction of a pixel, and never below
    // minimumHeight.
    return std::max(minimumHeight, int(std::ceil(wanted)));
}

// Gives the picture width in device pixels: 390 at a ratio of 2 asks for 780, subject to the
// maxDecodeWidth cap. Before layout, when the width is 0, the screen's width is used; with no
// screen either, the result is 1.
int HomeActivityBanner::cacheWidth(int width, qreal devicePixelRatio, int screenWidth)
{
    const int logical = width > 0 ? width : screenWidth;
    const qint64 pixels = std::llround(qreal(logical) * devicePixelRatio);
    return int(std::clamp<qint64>(pixels, 1, maxDecodeWidth));
}

QSize HomeActivityBanner::sizeHint() const
{
    const int w = width() > 0 ? width() : 390;
    return {w, heightFor(w)};
}

QSize HomeActivityBanner::minimumSizeHint() const
{
    // An empty carousel asks for no height at all, so it leaves no gap in the page.
    return {0, m_banners.isEmpty() ? 0 : minimumHeight};
}

void HomeActivityBanner::paintEvent(QPaintEvent *)
{
    if (m_banners.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // This plain box shows wherever neither backdrop nor pages cover it.
    painter.fillPath(box, kBackground);
}

void HomeActivityBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
    m_backdrop->setGeometry(rect());
    if (auto *corners = findChild<QWidget *>(QStringLiteral("home-activity-banner-corners"),
                                             Qt::FindDirectChildrenOnly)) {
        corners->setGeometry(rect());
        // Kept on top so that the pages do not cover the rounded corners.
        corners->raise();
    }
    if (!m_banners.isEmpty()) {
        applyDecodeWidth();
        // The decode width depends on the carousel's width, so the pages need it again after a
        // resize.
        rebindPages();
    }
}

void HomeActivityBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Both the pages and heightFor() use the text scale, so a new font means binding again and
    // asking the layout for a new height.
    if (event->type() == QEvent::FontChange) {
        rebindPages();
        updateGeometry();
    }
}

} // namespace orvat
