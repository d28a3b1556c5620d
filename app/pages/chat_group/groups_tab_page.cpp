/*
 * Runs the groups tab: a header with inner tabs and search over a paged set of group lists, plus a
 * menu of group actions. Taps and page turns both end in setCurrent(), the one place that changes
 * m_current and what hangs on it. The query and the reload epochs are kept on the page and pushed
 * to the lists that exist, while a list built later picks them up in buildTab(). Modal work runs
 * in static coroutines that hold the page by QPointer and test it again after each wait.
 */
#include "groups_tab_page.h"

#include "app/api/chat_group/group_discovery_repository.h"
#include "app/components/chat_group/chat_group_collection_body.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/overlay/anchored_action_menu.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_page_view.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/offline/primary_offline_notice.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/session/session_store.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "app/stores/shell/primary_tabs.h"
#include "framework/async/spawn.h"
#include "group_number_search_sheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace orvat {

namespace {

// The white header over the lists, with its bottom hairline.
class HeaderSurface : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), OrvatColors::surface);
        // Drawn after the fill, which would otherwise cover it: in a header 100 high the line
        // takes row 99.
        painter.fillRect(QRect(0, height() - 1, width(), 1), OrvatColors::outline);
    }
};

// A small round button drawing a plus (the menu) or a cross (clearing).
class GlyphButton : public QToolButton
{
public:
    enum class Glyph { plus, cross };

    GlyphButton(Glyph glyph, const QString &tooltip, int side, QWidget *parent)
        : QToolButton(parent)
        , m_glyph(glyph)
    {
        setToolTip(tooltip);
        // The button shows a drawn glyph and no text, so the tooltip doubles as its name for
        // assistive technology.
        setAccessibleName(tooltip);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(side, side);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (hasFocus() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(OrvatColors::pageBackground);
            painter.drawEllipse(box);
        }
        // The arm is half the glyph's extent and scales with the button. A 36-pixel plus has a box
        // of 34 and an arm of 9.52, about 19 pixels across; a 28-pixel cross has a box of 26 and
        // an arm of 5.2, giving a square of 10.4.
        const qreal arm = box.width() * (m_glyph == Glyph::plus ? 0.28 : 0.2);
        const QPointF c = box.center();
        painter.setPen(QPen(m_glyph == Glyph::plus ? OrvatColors::text : OrvatColors::secondaryText,
                            m_glyph == Glyph::plus ? 2 : 1.6, Qt::SolidLine, Qt::RoundCap));
        if (m_glyph == Glyph::plus) {
            painter.drawLine(c - QPointF(arm, 0), c + QPointF(arm, 0));
            painter.drawLine(c - QPointF(0, arm), c + QPointF(0, arm));
        } else {
            painter.drawLine(c - QPointF(arm, arm), c + QPointF(arm, arm));
            painter.drawLine(c - QPointF(arm, -arm), c + QPointF(arm, -arm));
        }
    }

private:
    Glyph m_glyph;
};

// The location is taken by value because the coroutine may outlive the caller's string; the
// guarded context turns null if the page goes meanwhile.
QCoro::Task<> pushTo(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

// The prefix and the tab's name form one key, used both as the offline notice's view and as its
// object name.
QString viewOf(GroupsTabKind kind)
{
    return QStringLiteral("groups:") + groupsTabInfo(kind).name;
}

// Adapts the sheet to the std::any result a guarded modal action returns. An empty any means the
// context was gone before opening, while an any with an empty optional means nothing was chosen;
// runSearch() treats both as no choice.
QCoro::Task<std::any> openSheet(QPointer<QWidget> context, std::function<bool()> current,
                                std::shared_ptr<GroupDiscoveryRepository> repository)
{
    if (!context)
        co_return std::any();
    const std::optional<qint64> chosen =
        co_await showGroupCodeSearchSheet(context, std::move(current), std::move(repository));
    co_return std::any(chosen);
}

// The same adapter for the action menu: pickAction() casts the any back to
// std::optional<GroupsAction>, so the two types have to stay equal.
QCoro::Task<std::any> showMenu(QPointer<QWidget> anchor,
                               std::vector<AnchoredActionMenuEntry<GroupsAction>> entries)
{
    if (!anchor)
        co_return std::any();
    const std::optional<GroupsAction> picked = co_await showAnchoredActionMenu(
        anchor.data(), std::move(entries), QStringLiteral("groups_actions_surface"));
    co_return std::any(picked);
}

} // namespace

GroupsPage::GroupsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(this, [this] { update(); })
    , m_remembered(std::make_shared<RememberedPrimaryTab>(container.read(primaryPageCacheProvider),
                                                          QStringLiteral("groups")))
    , m_controller(new OrvatPageController(int(GroupsTabKind::joined), this))
    , m_tabBar(nullptr)
    , m_notice(
          new PrimaryOfflineNotice(QStringLiteral("groups"), viewOf(GroupsTabKind::joined), this))
    , m_pages(nullptr)
    , m_swipe(
          container.read(clockProvider), [this] { return lineEditFocusedWithin(this); },
          [this](PrimaryTabSwipeDirection direction) { m_swipeConsumer.handOver(direction); })
    , m_swipeConsumer(this, groupsTab, [this](PrimaryTabSwipeDirection direction) {
        // Reads m_current when asked, not when the page is built, so the answer follows the tab
        // that is open at that time.
        return groupsTabConsumesSwipe(int(m_current), direction);
    })
{
    setObjectName(QStringLiteral("groups-page"));
    m_notice->setObjectName(viewOf(GroupsTabKind::joined));
    setAccessibleName(QStringLiteral("社群"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::surface);
    setPalette(palette);
    m_watcher.useContainer(container);
    m_controller->setClock(container.read(clockProvider).get());

    QStringList labels;
    for (const GroupsTabInfo &tab : groupsTabs())
        labels.append(tab.label);
    auto *header = new HeaderSurface(this);
    header->setObjectName(QStringLiteral("groups-header-surface"));
    m_tabBar = new OrvatSecondaryTabBar(labels, int(GroupsTabKind::joined), m_controller,
                                        OrvatTabBarLayout::Compact, header);
    m_tabBar->setObjectName(QStringLiteral("groups-tab-bar"));
    m_tabBar->setClock(container.read(clockProvider).get());

    auto *searchRow = new QWidget(header);
    searchRow->setObjectName(QStringLiteral("groups-search-row"));
    auto *field =
        new OrvatInputField(orvatInputDecoration(groupsTabInfo(GroupsTabKind::joined).hint,
                                                 QString(), OrvatInputKind::Search),
                            searchRow);
    m_search = field->lineEdit();
    m_search->setObjectName(QStringLiteral("groups-search-input"));
    m_clear = new GlyphButton(GlyphButton::Glyph::cross, QStringLiteral("清除搜索"), 28, searchRow);
    m_clear->setObjectName(QStringLiteral("groups-search-clear"));
    m_clear->hide();
    m_actions =
        new GlyphButton(GlyphButton::Glyph::plus, QStringLiteral("社群操作"), 36, searchRow);
    m_actions->setObjectName(QStringLiteral("groups_actions"));
    auto *row = new QHBoxLayout(searchRow);
    row->setContentsMargins(16, 4, 12, 10);
    row->setSpacing(6);
    row->addWidget(field, 1);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
    row->addWidget(m_actions, 0, Qt::AlignVCenter);

    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    headerLayout->addWidget(m_tabBar);
    headerLayout->addWidget(searchRow);

    // The count has to agree with groupsTabs(), since buildTab() uses the index to look up both
    // the tab's info and its slot in m_bodies.
    m_pages = new OrvatPageView(
        3, [this](int index) { return buildTab(index); }, m_controller, this);
    m_pages->setObjectName(QStringLiteral("groups-tab-view"));
    // Lets eventFilter() see the page view's mouse and wheel events before the view does, which is
    // how a sideways move can be taken away from it.
    m_pages->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(m_notice);
    layout->addWidget(m_pages, 1);
    setTabOrder(m_tabBar, m_search);
    setTabOrder(m_search, m_clear);
    setTabOrder(m_clear, m_actions);

    connect(m_tabBar, &OrvatSecondaryTabBar::tabSelected, this,
            [this](int index) { selectTab(GroupsTabKind(index)); });
    connect(m_pages, &OrvatPageView::pageChanged, this, &GroupsPage::settledOn);
    connect(m_search, &QLineEdit::textChanged, this, &GroupsPage::queryChanged);
    // Clearing the field emits textChanged, so queryChanged() empties the lists' query and hides
    // this button; nothing more is needed here.
    connect(m_clear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    connect(m_actions, &QToolButton::clicked, this, &GroupsPage::openMenu);

    // The coroutine gets a guarded page and its own share of m_remembered, so the restore can
    // finish even when the page is deleted first.
    QPointer<GroupsPage> self(this);
    spawn(restoreTab(self, m_remembered), QStringLiteral("groups.restore_tab"));
    m_watcher.updateNow();
}

GroupsPage::~GroupsPage()
{
    // The swipe's callbacks reach this page and m_swipeConsumer, so it is cancelled here, while
    // the members are all still alive.
    m_swipe.cancel();
}

// Called by the page view for the tab at index. The new body gets the present query and epochs at
// once, because queryChanged() and update() reach existing bodies and it would otherwise miss what
// came before it.
QWidget *GroupsPage::buildTab(int index)
{
    const GroupsTabInfo &info = groupsTabs()[std::size_t(index)];
    ChatGroupCollectionOptions options;
    options.emptyTitle = info.emptyText;
    options.managed = info.kind == GroupsTabKind::managed;
    options.recommended = info.kind == GroupsTabKind::recommended;
    options.bouncing = true;
    auto *body = new ChatGroupCollectionBody(m_container, options);
    body->setQuery(m_query);
    body->setReloadToken(m_epoch, m_backgroundEpoch);
    m_bodies[std::size_t(index)] = body;
    return body;
}

// May be null: a tab has no body until buildTab() has made it, and the guarded pointer clears
// itself when the body is deleted.
ChatGroupCollectionBody *GroupsPage::body(GroupsTabKind kind) const
{
    return m_bodies[std::size_t(kind)];
}

// The watcher's callback. It reads the tab's refresh revision, 0 when there is no entry yet, and
// asks whether that very revision was a background one; both are stored before the lists are told,
// so a body built later gets the same pair.
void GroupsPage::update()
{
    const PrimaryTabRevisions revisions = m_watcher.watch(primaryTabRefreshProvider);
    m_epoch = revisions.value(groupsTab, 0);
    m_backgroundEpoch =
        m_container.read(primaryTabRefreshProvider.notifier()).isBackground(groupsTab, m_epoch);
    for (const QPointer<ChatGroupCollectionBody> &body : m_bodies) {
        if (body)
            body->setReloadToken(m_epoch, m_backgroundEpoch);
    }
}

// Brings back the tab remembered earlier. A failed restore, no stored name, a name that matches no
// tab or a deleted page each leave things as they are.
QCoro::Task<> GroupsPage::restoreTab(QPointer<GroupsPage> self,
                                     std::shared_ptr<RememberedPrimaryTab> remembered)
{
    std::optional<QString> restored;
    try {
        restored = co_await remembered->restore();
    } catch (...) {
        // No remembered tab: the page stays on its first one.
    }
    if (!self || !restored)
        co_return;
    const std::optional<GroupsTabKind> kind = groupsTabNamed(*restored);
    if (!kind)
        co_return;
    // Set before the jump: when the page view then reports the new page, settledOn() finds it
    // already current and does not store the choice again.
    self->setCurrent(*kind);
    // Without an attached view there is nothing to jump, so the controller is moved only when it
    // has one.
    if (self->m_controller->hasClients())
        self->m_controller->jumpToPage(int(*kind));
}

// Handles a tap on a tab. The choice is stored even when that tab is already open, but only a
// different one starts the animation. m_current is left alone here and changes in settledOn() once
// the page view reports the page.
void GroupsPage::selectTab(GroupsTabKind kind)
{
    spawn(m_remembered->select(groupsTabInfo(kind).name), QStringLiteral("groups.remember_tab"));
    if (kind == m_current)
        return;
    m_controller->animateToPage(int(kind), tabAnimation, QEasingCurve(QEasingCurve::InOutQuad));
}

// Follows the page view, whether a tap or a drag turned it. An index outside the tabs is ignored,
// and so is the page already current. After a tap it stores the same name selectTab() stored;
// after a drag this is where the choice is recorded.
void GroupsPage::settledOn(int index)
{
    if (index < 0 || index >= int(groupsTabs().size()))
        return;
    const GroupsTabKind kind = GroupsTabKind(index);
    if (kind == m_current)
        return;
    spawn(m_remembered->select(groupsTabInfo(kind).name), QStringLiteral("groups.remember_tab"));
    setCurrent(kind);
}

// Switches everything that depends on the tab: the selected label, the search hint and the offline
// notice. It does not move the page view, so callers that need that do it themselves, as
// restoreTab() does.
void GroupsPage::setCurrent(GroupsTabKind kind)
{
    m_current = kind;
    // Skipped when the bar already shows this tab, as it may after a tap.
    if (m_tabBar->selectedIndex() != int(kind))
        m_tabBar->setSelectedIndex(int(kind));
    const GroupsTabInfo &info = groupsTabInfo(kind);
    auto *field = qobject_cast<OrvatInputField *>(m_search->parentWidget());
    if (field)
        field->setDecoration(orvatInputDecoration(info.hint, QString(), OrvatInputKind::Search));
    // Set on the line edit directly as well, so the hint is right even if its parent is not an
    // OrvatInputField and the decoration above was skipped.
    m_search->setPlaceholderText(info.hint);
    m_search->setAccessibleName(info.hint);
    m_notice->setView(viewOf(kind));
    m_notice->setObjectName(viewOf(kind));
}

// Sends the text to each list that exists, not just the visible one, so turning to another tab
// keeps the same search.
void GroupsPage::queryChanged(const QString &text)
{
    m_query = text;
    m_clear->setVisible(!text.isEmpty());
    for (const QPointer<ChatGroupCollectionBody> &body : m_bodies) {
        if (body)
            body->setQuery(text);
    }
}

void GroupsPage::openMenu()
{
    spawn(pickAction(QPointer<GroupsPage>(this)), QStringLiteral("groups.actions"));
}

// Shows the menu as a guarded modal and runs what was picked. The page may be deleted while the
// menu is open, so self is tested before and after the wait.
QCoro::Task<> GroupsPage::pickAction(QPointer<GroupsPage> self)
{
    if (!self)
        co_return;
    using Entry = AnchoredActionMenuEntry<GroupsAction>;
    std::vector<Entry> entries{
        {GroupsAction::find, QStringLiteral("按群号查找"), {}},
        {GroupsAction::create, QStringLiteral("发起群聊"), {}},
        {GroupsAction::invitations, QStringLiteral("群申请"), {}},
    };
    QPointer<QWidget> anchor = self->m_actions;
    // Captures copies of the anchor and entries, since the action runs inside the guarded call and
    // must not refer to this coroutine's page.
    GuardedNavigation::Action action = [anchor, entries] { return showMenu(anchor, entries); };
    const std::optional<std::any> answer =
        co_await GuardedNavigation::runGuardedModal(QPointer<QWidget>(self.data()), action);
    if (!self || !answer)
        co_return;
    // The answer is nested: the any must hold an optional action, and that optional must have a
    // value. A menu dismissed without a choice fails the second test and nothing runs.
    if (const auto *picked = std::any_cast<std::optional<GroupsAction>>(&*answer);
        picked && *picked)
        self->runAction(**picked);
}

// Three actions push a route and one opens the search sheet. Each is spawned, so this returns at
// once and does not wait for the navigation.
void GroupsPage::runAction(GroupsAction action)
{
    QPointer<QWidget> self(this);
    switch (action) {
    case GroupsAction::create:
        spawn(pushTo(self, AppRoutes::createChatGroup), QStringLiteral("groups.create"));
        return;
    case GroupsAction::scan:
        spawn(pushTo(self, AppRoutes::groupQrScan), QStringLiteral("groups.scan"));
        return;
    case GroupsAction::invitations:
        spawn(pushTo(self, AppRoutes::chatGroupInvitations), QStringLiteral("groups.invitations"));
        return;
    case GroupsAction::find:
        spawn(searchByCode(), QStringLiteral("groups.find"));
        return;
    }
}

// True only while the same identity is signed in and the termination barrier is down; a session
// that is being ended already counts as gone.
bool GroupsPage::sessionStillAt(const SessionIdentity &identity) const
{
    return m_container.read(sessionIdentityProvider) == identity &&
           !m_container.read(sessionTerminationBarrierProvider);
}

QCoro::Task<> GroupsPage::searchByCode()
{
    return runSearch(QPointer<GroupsPage>(this));
}

// Opens the number search and goes to the group chosen. The identity is taken before the sheet
// opens and serves as the yardstick for the whole run, so a result found under one session is not
// opened under another.
QCoro::Task<> GroupsPage::runSearch(QPointer<GroupsPage> self)
{
    if (!self)
        co_return;
    const SessionIdentity identity = self->m_container.read(sessionIdentityProvider);
    // Tests the page before using it, so a deleted page answers false and the sheet can call this
    // at any time.
    std::function<bool()> current = [self, identity] {
        return self && self->sessionStillAt(identity);
    };
    // Read once up front and shared with the sheet, which then needs no access to the page or its
    // container.
    const std::shared_ptr<GroupDiscoveryRepository> repository =
        self->m_container.read(groupDiscoveryRepositoryProvider);
    QPointer<QWidget> context = self.data();
    GuardedNavigation::Action action = [context, current, repository] {
        return openSheet(context, current, repository);
    };
    const std::optional<std::any> answer =
        co_await GuardedNavigation::runGuardedModal(context, action);
    // The session is checked again after the wait, because it may have changed between the click
    // in the sheet and this point.
    if (!self || !answer || !current())
        co_return;
    const auto *chosen = std::any_cast<std::optional<qint64>>(&*answer);
    if (!chosen || !*chosen)
        co_return;
    // The first star opens the pointer from any_cast and the second the optional; both were tested
    // just above.
    co_await pushTo(context, AppRoutes::chatGroupDetailPath(**chosen));
}

// Runs on each show, so attach() is called again whenever the page comes back into view, not once
// at construction.
void GroupsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_swipeConsumer.attach();
}

// Sideways input over the lists: the page view turns the inner tabs; what it
// cannot take (back from the first, on from the last) goes to the shell.
bool GroupsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pages)
        return QWidget::eventFilter(watched, event);
    const int index = m_pages->currentPage();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Tells the remembered tab that the user has begun to act, before any move is judged.
        m_remembered->touched();
        m_pointerDown = true;
        m_lastDrag = static_cast<QMouseEvent *>(event)->position();
        break;
    }
    case QEvent::MouseMove: {
        if (!m_pointerDown)
            break;
        const QPointF position = static_cast<QMouseEvent *>(event)->position();
        // Measured from the previous event, not from the press: going from x 200 to 190 gives -10,
        // a move to the left. m_lastDrag is updated even when the page view keeps the move, so a
        // later hand-over starts without a leap.
        const qreal dx = position.x() - m_lastDrag.x();
        m_lastDrag = position;
        const auto direction =
            dx < 0 ? PrimaryTabSwipeDirection::left : PrimaryTabSwipeDirection::right;
        // Once a swipe is active it takes each further sideways move, even one turning back in a
        // direction the inner tabs could use. Returning true keeps the event from the page view,
        // so the two do not move together.
        if (dx != 0 && (m_swipe.active() || !groupsTabConsumesSwipe(index, direction))) {
            sideways(dx, false);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pointerDown = false;
        // The release that ends a swipe is also withheld from the page view; any other release
        // passes through to it.
        if (m_swipe.active()) {
            m_swipe.end();
            return true;
        }
        break;
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint angle = wheel->angleDelta();
        // Mostly vertical scrolling is left to the lists, and an even split counts as vertical:
        // (120, 120) stops here, (120, 40) goes on.
        if (std::abs(angle.x()) <= std::abs(angle.y()))
            break;
        // Pixel deltas are used when the device gives them; otherwise a quarter of the angle
        // stands in, so an angle of 120 becomes 30.
        qreal dx = wheel->pixelDelta().isNull() ? angle.x() / 4.0 : wheel->pixelDelta().x();
        // Undoes the system's inverted scrolling, so that the sign is read the same way under
        // either setting.
        if (wheel->inverted())
            dx = -dx;
        const auto direction =
            dx < 0 ? PrimaryTabSwipeDirection::left : PrimaryTabSwipeDirection::right;
        if (m_swipe.active() || !groupsTabConsumesSwipe(index, direction)) {
            sideways(dx, wheel->phase() == Qt::ScrollEnd);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Feeds a drag or wheel step to the swipe with the current tab and the range of tabs, 0 to the
// last index, which is 2 for three tabs.
void GroupsPage::sideways(qreal delta, bool ended)
{
    m_swipe.move(delta, ended, int(m_current), 0, int(groupsTabs().size()) - 1);
}

} // namespace orvat
