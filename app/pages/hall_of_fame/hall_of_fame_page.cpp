/*
 * Keeps the page in step with three watched sources: the session identity, the hall view model and
 * the interest catalogue. Each change reruns update(), which works out tabs, selected page and
 * placeholder, then hands every built list a new input. Taps, tab changes and filter choices do
 * not alter the selection here; they spawn coroutines that call the view model's notifier, and the
 * result comes back through update(). Those coroutines can outlast the page or the session, so
 * they hold guarded pointers and a copied family key, and check again after waiting.
 */
#include "hall_of_fame_page.h"

#include "app/api/interests/interest_catalog_repository.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/tabs/orvat_header_tab_view.h"
#include "app/components/common/tabs/orvat_page_view.h"
#include "app/components/common/tabs/orvat_sliding_tab_strip.h"
#include "app/components/creator/creator_discovery_header.h"
#include "app/components/home/home_text_scale.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "hall_category_list.h"
#include "hall_quick_sort_row.h"
#include "hall_status_blocks.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <any>
#include <cmath>

namespace orvat {

namespace {

// The filter button's mark: three sliders.
class TuneIconEngine : public QIconEngine
{
public:
    explicit TuneIconEngine(QColor color)
        : m_color(color)
    {}

    // Every measure derives from the width, so the mark expects a square rect. At 24 pixels the
    // lines lie at y 6, 12 and 18, run from x 3.6 to 20.4 and are 2 pixels thick.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal w = rect.width();
        const QPointF o = rect.topLeft();
        painter->setPen(QPen(m_color, std::max<qreal>(1.5, w / 12), Qt::SolidLine, Qt::RoundCap));
        const qreal knobs[3] = {0.65, 0.3, 0.55};
        for (int i = 0; i < 3; ++i) {
            const qreal y = o.y() + w * (0.25 + 0.25 * i);
            painter->drawLine(QPointF(o.x() + w * 0.15, y), QPointF(o.x() + w * 0.85, y));
            // The filled knob covers the line beneath it, and the pen still draws its edge, so it
            // reads as a ring.
            painter->setBrush(OrvatColors::surface);
            painter->drawEllipse(QPointF(o.x() + w * knobs[i], y), w * 0.08, w * 0.08);
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new QPixmap starts with undefined pixels; without the fill, whatever paint() leaves
        // untouched would show as noise.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // QIcon asks for a clone when a shared icon has to detach, and the caller owns the result.
    QIconEngine *clone() const override { return new TuneIconEngine(m_color); }

private:
    QColor m_color;
};

// The hall's title mark: a medal.
class MedalIconEngine : public QIconEngine
{
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        const QColor gold{0xD9, 0x77, 0x06};
        const QRectF box(rect);
        const qreal w = box.width();
        painter->setBrush(OrvatColors::text);
        // Two mirrored strips slant towards the middle. They reach down to 0.44 of the width while
        // the disc begins at 0.36, so the disc, drawn afterwards, covers their lower ends without
        // a gap.
        QPainterPath ribbon;
        ribbon.moveTo(box.left() + w * 0.22, box.top());
        ribbon.lineTo(box.left() + w * 0.42, box.top());
        ribbon.lineTo(box.left() + w * 0.56, box.top() + w * 0.4);
        ribbon.lineTo(box.left() + w * 0.38, box.top() + w * 0.44);
        ribbon.closeSubpath();
        ribbon.moveTo(box.right() - w * 0.22, box.top());
        ribbon.lineTo(box.right() - w * 0.42, box.top());
        ribbon.lineTo(box.right() - w * 0.56, box.top() + w * 0.4);
        ribbon.lineTo(box.right() - w * 0.38, box.top() + w * 0.44);
        ribbon.closeSubpath();
        painter->drawPath(ribbon);
        const QRectF disc(box.left() + w * 0.2, box.top() + w * 0.36, w * 0.6, w * 0.6);
        painter->drawEllipse(disc);
        // The gold is inset by 0.12 of the width on each side, leaving the dark disc as a rim: at
        // 20 pixels, a 12 pixel disc holds a 7.2 pixel gold centre.
        painter->setBrush(gold);
        painter->drawEllipse(disc.adjusted(w * 0.12, w * 0.12, -w * 0.12, -w * 0.12));
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new MedalIconEngine; }
};

// Takes the container and copies of the key and category instead of the page, so the selection can
// finish after the page is gone. The container itself must outlive the task.
QCoro::Task<> selectCategoryOf(ProviderContainer *container, HallOfFameKey family,
                               std::optional<QString> category)
{
    QCoro::Task<> select =
        container->read(hallOfFameViewModelProvider(family).notifier()).selectCategory(category);
    co_await std::move(select);
}

QCoro::Task<> applySelectionOf(ProviderContainer *container, HallOfFameKey family,
                               HomeCreatorFilterSelection selection)
{
    QCoro::Task<> apply =
        container->read(hallOfFameViewModelProvider(family).notifier()).applySelection(selection);
    co_await std::move(apply);
}

// Does nothing if the page has been destroyed before the task starts, has no router, or is the
// bottom route.
QCoro::Task<> popPage(QPointer<QWidget> page)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (router && router->canPop()) {
        auto popping = router->pop();
        co_await std::move(popping);
    }
}

// A 14 pixel label with line height 1.4 plus 16 pixels of padding, never under 44. Scale 1 needs
// 36 and gets 44; scale 2 needs 55.2 and gets 56.
int stripHeightFor(double textScale)
{
    return std::max(44, int(std::ceil(1.4 * 14 * textScale + 16)));
}

} // namespace

HallOfFamePage::HallOfFamePage(ProviderContainer &container, std::optional<QString> routeCategory,
                               QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_routeCategory(std::move(routeCategory))
    , m_watcher(this, [this] { update(); })
{
    setObjectName(QStringLiteral("hall-of-fame-page"));
    setAccessibleName(QStringLiteral("名人堂"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(palette);
    m_watcher.useContainer(container);

    auto *filter = new OrvatIconButton(OrvatGlyph::Search, QStringLiteral("筛选与排序"));
    filter->setObjectName(QStringLiteral("hall-filter"));
    filter->setCustomIcon(QIcon(new TuneIconEngine(OrvatColors::text)));
    connect(filter, &QAbstractButton::clicked, this, &HallOfFamePage::openFilters);

    auto *top = new QWidget;
    top->setObjectName(QStringLiteral("hall-header"));
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    auto *header = new CreatorDiscoveryHeader(QStringLiteral("名人堂"), QStringLiteral("精选推荐作者"),
                                              QIcon(new MedalIconEngine), filter);
    // The queued and spawned work below sees a null pointer, not a dangling one, once the page is
    // destroyed.
    QPointer<HallOfFamePage> self(this);
    connect(header, &CreatorDiscoveryHeader::backRequested, this, [self] {
        spawn(popPage(QPointer<QWidget>(self.data())), QStringLiteral("hall.back"));
    });
    topLayout->addWidget(header);
    m_quickSort = new HallQuickSortRow;
    connect(m_quickSort, &HallQuickSortRow::sortChosen, this, &HallOfFamePage::chooseSort);
    topLayout->addWidget(m_quickSort);

    // A single tab stands in until the catalogue is known. The first update() replaces it in any
    // case, because m_layoutIdentity is still unset then.
    m_tabs = new OrvatHeaderTabView(top, {QStringLiteral("全部")},
                                    [this](int index) { return buildTab(index); }, 0, this);
    m_tabs->setClock(container.read(clockProvider).get());
    OrvatSlidingTabStrip *strip = m_tabs->tabStrip();
    strip->setObjectName(QStringLiteral("hall-categories"));
    strip->setSizing(OrvatTabSizing::Natural);
    strip->setGap(24);
    strip->setSideInset(16);
    strip->setLabelPixelSize(14);
    const double scale = homeTextScale(this);
    strip->setTextScale(scale);
    m_tabs->setStripHeight(stripHeightFor(scale));
    connect(m_tabs, &OrvatHeaderTabView::currentChanged, this, &HallOfFamePage::tabChanged);
    // Folding the header moves the list without scrolling it, so the list has to be told that
    // other cards may have come into view.
    connect(m_tabs, &OrvatHeaderTabView::headerOffsetChanged, this, [this] {
        if (HallCategoryList *list = categoryList(m_tabs->currentIndex()))
            list->viewportMoved();
    });
    // The tab view needs the scrolling widget inside the page, not the page itself, to tie it to
    // the folding header.
    connect(m_tabs, &OrvatHeaderTabView::pageBuilt, this, [this](int index, QWidget *page) {
        if (auto *list = qobject_cast<HallCategoryList *>(page))
            m_tabs->setPageScrollArea(index, list->list());
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);

    // Without a lifecycle object the page simply keeps its initial active state.
    if (AppLifecycle *lifecycle = container.read(appLifecycleProvider))
        connect(lifecycle, &AppLifecycle::stateChanged, this, &HallOfFamePage::lifecycleChanged);

    // Has to come last: update() uses m_tabs and m_quickSort without checking them.
    m_watcher.updateNow();
}

HallOfFamePage::~HallOfFamePage() = default;

// Null both for a tab that was never built and for one whose widget has since been destroyed.
HallCategoryList *HallOfFamePage::categoryList(int index) const
{
    const auto it = m_lists.find(index);
    return it == m_lists.end() ? nullptr : it->second.data();
}

HallOfFameViewModel &HallOfFamePage::viewModel() const
{
    return m_container.read(hallOfFameViewModelProvider(m_family).notifier());
}

// Until the view model has published a state, the route's category with the default sort stands
// in, so the right tab can be chosen early.
HomeCreatorFilterSelection HallOfFamePage::activeSelection() const
{
    if (m_state)
        return m_state->selection;
    HomeCreatorFilterSelection selection;
    selection.category =
        HomeCreatorFilterSelection::normalizedCategory(m_routeCategory.value_or(QString()));
    return selection;
}

// The family key contains the identity, so a change of session makes this watch a different view
// model, not the old one with new data.
void HallOfFamePage::update()
{
    const SessionIdentity identity = m_watcher.watch(sessionIdentityProvider);
    m_family = HallOfFameKey{m_routeCategory.value_or(QString()), identity};
    const AsyncValue<HallOfFameState> value = m_watcher.watch(hallOfFameViewModelProvider(m_family));
    const AsyncValue<QList<InterestCategory>> catalogue = m_watcher.watch(interestCategoriesProvider);
    if (const HallOfFameState *state = value.valueOrNull())
        m_state = *state;
    else
        m_state.reset();
    // An error that arrives while a state is still available is not passed on; the lists keep
    // showing that state.
    m_viewModelError = !m_state && value.hasError();

    const HomeCreatorFilterSelection selection = activeSelection();
    // Categories and labels run in parallel, with index 0 for everything, while codes holds the
    // catalogue alone. With codes a and b, the categories are none, a, b, and a selection of b
    // gives index 2.
    m_categories = {std::nullopt};
    QStringList labels{QStringLiteral("全部")};
    QStringList codes;
    if (const QList<InterestCategory> *list = catalogue.valueOrNull()) {
        for (const InterestCategory &category : *list) {
            m_categories.append(category.code);
            labels.append(category.name);
            codes.append(category.code);
        }
    }
    // Stays -1 for a category the catalogue lacks or has not delivered yet. The checks below rely
    // on that, while m_pageIndex falls back to 0.
    const int selected = int(m_categories.indexOf(selection.category));
    m_pageIndex = std::max(0, selected);
    const qint64 revision = m_state ? m_state->queryRevision : 0;

    // Rebuilding discards the pages, so it happens only when the codes, the query revision or the
    // identity differ from the last layout. Other updates reach the existing lists through
    // pushInputs().
    if (!m_layoutIdentity || codes != m_layoutCodes || revision != m_layoutRevision ||
        identity != *m_layoutIdentity) {
        // Must be worked out before the remembered values are overwritten. The first layout is not
        // a new query, nor is a mere change of catalogue codes.
        const bool newQuery = m_layoutIdentity && (revision != m_layoutRevision ||
                                                   identity != *m_layoutIdentity);
        m_layoutCodes = codes;
        m_layoutRevision = revision;
        m_layoutIdentity = identity;
        // Cleared before setTabs(), since that call may already run buildTab() and register new
        // lists. The map holds guarded pointers and owns no widget.
        m_lists.clear();
        m_tabs->setTabs(labels, [this](int index) { return buildTab(index); }, m_pageIndex);
        // A new query starts at the top.
        if (newQuery)
            m_tabs->setHeaderOffset(0);
    }

    // The route's category is not in the catalogue: show everything.
    if (m_state && selected < 0 && catalogue.hasValue() && !m_fallbackQueued) {
        // The change waits for the event loop so that the view model is not altered in the middle
        // of this update. The flag keeps further updates from queuing it twice.
        m_fallbackQueued = true;
        QPointer<HallOfFamePage> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, identity] {
                if (!self)
                    return;
                self->m_fallbackQueued = false;
                // The session may have changed while the call was queued; the fallback was decided
                // for the earlier identity only.
                if (self->m_container.read(sessionIdentityProvider) == identity)
                    spawn(selectCategoryOf(&self->m_container, self->m_family, std::nullopt),
                          QStringLiteral("hall.select_category"));
            },
            Qt::QueuedConnection);
    }

    // Brings the page view in line when the selection and the page shown differ. A running
    // animation is left alone, and is checked again when the queued call runs. That call reads
    // m_pageIndex afresh, so the latest selection wins over the one that queued it.
    if (!m_tabs->isAnimating() && m_tabs->pageView()->currentPage() != m_pageIndex &&
        !m_jumpQueued) {
        m_jumpQueued = true;
        QPointer<HallOfFamePage> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                self->m_jumpQueued = false;
                if (!self->m_tabs->isAnimating())
                    self->m_tabs->setCurrentIndex(self->m_pageIndex, OrvatTabChange::Jump);
            },
            Qt::QueuedConnection);
    }

    Placeholder placeholder = Placeholder::none;
    if (selected < 0 && !catalogue.hasValue())
        placeholder = catalogue.hasError() && !catalogue.isLoading() ? Placeholder::error
                                                                     : Placeholder::skeleton;
    // Without this comparison every update would create a new placeholder widget.
    if (placeholder != m_placeholder) {
        m_placeholder = placeholder;
        if (placeholder == Placeholder::error) {
            auto *error = new HallInitialError;
            QPointer<HallOfFamePage> self(this);
            connect(error, &HallInitialError::retry, this, [self] {
                if (self)
                    self->m_container.invalidate(interestCategoriesProvider);
            });
            m_tabs->setPlaceholder(error);
        } else if (placeholder == Placeholder::skeleton) {
            m_tabs->setPlaceholder(new HallSkeletonColumn);
        } else {
            m_tabs->setPlaceholder(nullptr);
        }
    }

    m_quickSort->setActiveSort(selection.sort);
    // Matches the guard in tabChanged(), which drops a choice made before there is a state.
    m_tabs->setTabSelectionEnabled(m_state.has_value());
    pushInputs();
}

QWidget *HallOfFamePage::buildTab(int index)
{
    // The list and this method share one actions object, so the callbacks set after construction
    // still reach the list. It has to be created first because retry needs a pointer to the list.
    auto actions = std::make_shared<HallRowActions>();
    auto *list = new HallCategoryList(m_container, actions);
    list->setObjectName(QStringLiteral("hall-page-") +
                        m_categories.value(index).value_or(QStringLiteral("all")));
    QPointer<HallOfFamePage> self(this);
    QPointer<HallCategoryList> guarded(list);
    actions->openCreator = [self](qint64 id) {
        if (self)
            self->openRoute(AppRoutes::creatorDetailPath(id));
    };
    actions->openPost = [self](qint64 id) {
        if (self)
            self->openRoute(AppRoutes::postDetailPath(id));
    };
    actions->follow = [self](qint64 id) {
        if (self)
            self->follow(id);
    };
    actions->retry = [guarded] {
        if (guarded)
            guarded->pullToRefresh();
    };
    m_lists[index] = list;
    // Given at once, since a tab built between two updates would otherwise have no input until the
    // next one.
    list->setInput(listInput(index));
    return list;
}

// A list gets its tab state only once the view model has one. An index out of range yields no
// category, the same as "全部".
HallCategoryListInput HallOfFamePage::listInput(int index) const
{
    HallCategoryListInput input;
    input.family = m_family;
    input.category = m_categories.value(index);
    if (m_state)
        input.tab = viewModel().pageFor(input.category);
    input.viewModelError = m_viewModelError;
    input.revision = m_state ? m_state->queryRevision : 0;
    // At most one list is active: with m_pageIndex 2, list 2 follows the page's own state and the
    // others stay inactive.
    input.active = m_active && index == m_pageIndex;
    input.activation = m_activation;
    return input;
}

void HallOfFamePage::pushInputs()
{
    for (const auto &[index, list] : m_lists) {
        // The tab view may have destroyed a page whose entry is still in the map.
        if (list)
            list->setInput(listInput(index));
    }
}

// The count rises on every call, even if the flag stays the same, so a list can tell a new
// activation from a repeated input. Opening a post and coming back takes it from 0 to 2.
void HallOfFamePage::setActive(bool active)
{
    m_active = active;
    ++m_activation;
    pushInputs();
}

void HallOfFamePage::lifecycleChanged(AppLifecycleState state)
{
    setActive(state == AppLifecycleState::Resumed);
}

void HallOfFamePage::tabChanged(int index, OrvatTabChange)
{
    // Only requests the category; m_pageIndex follows when the view model publishes the new
    // selection.
    if (index < 0 || index >= m_categories.size() || !m_state)
        return;
    spawn(selectCategoryOf(&m_container, m_family, m_categories.at(index)),
          QStringLiteral("hall.select_category"));
}

void HallOfFamePage::chooseSort(HomeCreatorSort sort)
{
    if (!m_state)
        return;
    // Starts from the full current selection, so the category and the other filters survive a
    // change of sort.
    HomeCreatorFilterSelection next = activeSelection();
    next.sort = sort;
    spawn(applySelectionOf(&m_container, m_family, next), QStringLiteral("hall.sort"));
}

void HallOfFamePage::openFilters()
{
    HomeCreatorFilterSelection selection = activeSelection();
    selection.fromHall = true;
    spawn(filters(QPointer<HallOfFamePage>(this), m_family, selection),
          QStringLiteral("hall.filters"));
}

// Static with a guarded pointer, because the filter page can stay open longer than this page
// lives. The family is the one current at opening and is compared with the session on return.
QCoro::Task<> HallOfFamePage::filters(QPointer<HallOfFamePage> self, HallOfFameKey family,
                                      HomeCreatorFilterSelection selection)
{
    if (!self)
        co_return;
    self->setActive(false);
    std::any result;
    try {
        QCoro::Task<std::any> push = GuardedNavigation::pushGuarded(
            QPointer<QWidget>(self.data()), AppRoutes::homeFilterSort, std::any(selection));
        result = co_await std::move(push);
    } catch (...) {
        // A failed push is handled like a filter page closed without a choice.
        result.reset();
    }
    if (!self)
        co_return;
    self->setActive(true);
    // The pointer form of any_cast returns null for an empty or different value instead of
    // throwing, so leaving without a choice keeps the selection.
    const auto *chosen = std::any_cast<HomeCreatorFilterSelection>(&result);
    // A choice made under one identity must not be applied after the session has moved to another.
    if (!chosen || self->m_container.read(sessionIdentityProvider) != family.identity)
        co_return;
    spawn(applySelectionOf(&self->m_container, family, *chosen), QStringLiteral("hall.filters"));
}

void HallOfFamePage::openRoute(const QString &location)
{
    spawn(navigate(QPointer<HallOfFamePage>(this), location), QStringLiteral("hall.navigate"));
}

// Takes the location by value, as the caller's string may be gone before the route returns. The
// page is activated again whether the push succeeds or throws.
QCoro::Task<> HallOfFamePage::navigate(QPointer<HallOfFamePage> self, QString location)
{
    if (!self)
        co_return;
    self->setActive(false);
    try {
        QCoro::Task<std::any> push =
            GuardedNavigation::pushGuarded(QPointer<QWidget>(self.data()), location);
        co_await std::move(push);
    } catch (...) {
        // A push that fails leaves the page where it is, active again below.
    }
    if (self)
        self->setActive(true);
}

void HallOfFamePage::follow(qint64 creatorId)
{
    spawn(toggleFollow(QPointer<HallOfFamePage>(this), &m_container, m_family, creatorId),
          QStringLiteral("hall.follow"));
}

// The container comes separately from the page, so the toggle does not depend on the page still
// existing; the page is needed only for the message.
QCoro::Task<> HallOfFamePage::toggleFollow(QPointer<HallOfFamePage> self,
                                           ProviderContainer *container, HallOfFameKey family,
                                           qint64 creatorId)
{
    bool done = false;
    try {
        QCoro::Task<bool> toggle =
            container->read(hallOfFameViewModelProvider(family).notifier()).toggleFollowing(creatorId);
        done = co_await std::move(toggle);
    } catch (...) {
        // An exception and a false result end the same way, in the toast below.
        done = false;
    }
    if (done || !self)
        co_return;
    // After a change of session the failure concerns the previous identity, so the present one is
    // not shown it.
    if (container->read(sessionIdentityProvider) == family.identity)
        OrvatToast::show(self, QStringLiteral("操作失败，请稍后重试"));
}

} // namespace orvat
