/*
 * Runs a creator's homepage: it switches between loading, error and content views, fills the
 * header and the three tabs, and carries out what the user taps. Provider changes reach update(),
 * which picks the view and passes loaded data to showState(); that stores the detail shown, which
 * the actions later read. Work that waits runs in spawned static coroutines holding a QPointer to
 * the page, because the page can be destroyed during a wait. They check it again afterwards and,
 * before reporting a result, compare the session with the one they started in.
 */
#include "creator_detail_page.h"

#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/anchored_action_menu.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/tabs/orvat_header_tab_view.h"
#include "app/components/common/tabs/orvat_sliding_tab_strip.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/profile/chat_profile_friend_button.h"
#include "app/components/profile/user_relationship_menu.h"
#include "app/components/share/show_share_options.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/pages/discover/discover_publish_button.h"
#include "app/pages/discover/discover_row_parts.h"
#include "app/services/share/share_providers.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_display_profile.h"
#include "app/viewmodels/creator/creator_detail_view_model.h"
#include "app/viewmodels/profile/chat_profile_friend_action.h"
#include "creator_about_tab.h"
#include "creator_homepage_rules.h"
#include "creator_profile_header.h"
#include "creator_tab_list.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"
#include "framework/plugins/url_launcher.h"
#include "framework/routing/router.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <any>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("creator.page");

enum class HomepageAction { share };

// Leaves the page even when nothing lies under it: with no route to pop, it goes to the home route
// instead.
QCoro::Task<> popOrHome(QPointer<QWidget> page)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    if (router->canPop()) {
        QCoro::Task<bool> popping = router->pop();
        co_await std::move(popping);
        co_return;
    }
    router->go(AppRoutes::home);
}

// After the creator was blocked (or removed as a friend) through the menu.
QCoro::Task<> popIfPossible(QPointer<QWidget> page)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router || !router->canPop())
        co_return;
    QCoro::Task<bool> popping = router->pop();
    co_await std::move(popping);
}

QCoro::Task<> pushLocation(QPointer<QWidget> page, QString location)
{
    QCoro::Task<std::any> pushing = GuardedNavigation::pushGuarded(page, std::move(location));
    co_await std::move(pushing);
}

// Returns an empty std::any because a guarded modal action has to produce a value, while sharing
// has none to give.
QCoro::Task<std::any> shareAction(QPointer<QWidget> page, ProviderContainer *container,
                                  qint64 creatorId)
{
    if (!page)
        co_return std::any();
    ShareTarget target;
    target.type = QStringLiteral("creator");
    target.id = creatorId;
    QCoro::Task<> sharing = showShareOptions(page.data(), *container, target);
    co_await std::move(sharing);
    co_return std::any();
}

// Runs the sharing as a guarded modal. The action copies its three values and so does not refer to
// this coroutine's frame.
QCoro::Task<> runShare(QPointer<QWidget> page, ProviderContainer *container, qint64 creatorId)
{
    GuardedNavigation::Action action = [page, container, creatorId] {
        return shareAction(page, container, creatorId);
    };
    QCoro::Task<std::optional<std::any>> modal =
        GuardedNavigation::runGuardedModal(page, std::move(action));
    co_await std::move(modal);
}

// Offers the share menu at the given anchor and goes on to sharing once an entry is chosen.
QCoro::Task<> runShareMenu(QPointer<QWidget> page, QPointer<QWidget> anchor,
                           ProviderContainer *container, qint64 creatorId)
{
    if (!page || !anchor)
        co_return;
    std::vector<AnchoredActionMenuEntry<HomepageAction>> entries;
    entries.push_back({HomepageAction::share, QStringLiteral("分享主页"), QIcon(), false});
    const QWidget *at = anchor.data();
    const QString key = QStringLiteral("creator_homepage_menu");
    QCoro::Task<std::optional<HomepageAction>> menu =
        showAnchoredActionMenu(at, std::move(entries), key);
    const std::optional<HomepageAction> chosen = co_await std::move(menu);
    // The page may have gone while the menu was open, and closing the menu without a choice gives
    // no value. The menu has a single entry, so which one was chosen need not be checked.
    if (!page || !chosen)
        co_return;
    QCoro::Task<> sharing = runShare(page, container, creatorId);
    co_await std::move(sharing);
}

// Turns a launch that throws into false, so the caller handles both kinds of failure in one place.
// The launcher and address are taken by value and therefore live in the coroutine frame until the
// launch ends.
QCoro::Task<bool> launchAddress(UrlLauncher launcher, QUrl address)
{
    try {
        co_return co_await launcher.launch(address);
    } catch (...) {
        co_return false;
    }
}

QWidget *makeLoading(QWidget *parent)
{
    auto *loading = new QWidget(parent);
    loading->setObjectName(QStringLiteral("creator-loading"));
    loading->setAccessibleName(QStringLiteral("加载中"));
    auto *column = new QVBoxLayout(loading);
    column->addWidget(new OrvatImageSpinner(OrvatColors::brand, 28, loading), 0, Qt::AlignCenter);
    return loading;
}

} // namespace

// Builds the three views and connects them before the first update runs. The watcher's callback is
// set up first but uses widgets created much later in this body, which is why updateNow() has to
// stay the last step.
CreatorDetailPage::CreatorDetailPage(ProviderContainer &container, qint64 creatorId,
                                     std::optional<qint64> chatUserId,
                                     std::optional<CreatorHomepagePreviewDraft> previewDraft,
                                     QWidget *parent)
    : QWidget(parent)
    , m_watcher(this, [this] { update(); })
    , m_container(container)
    , m_creatorId(creatorId)
    , m_chatUserId(chatUserId)
    , m_preview(std::move(previewDraft))
{
    setObjectName(QStringLiteral("creator_detail_page"));
    setAccessibleName(QStringLiteral("创作者主页"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(palette);
    m_watcher.useContainer(container);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack);

    // The first widget added to a QStackedWidget becomes the current one, so the page starts out
    // as loading.
    m_loading = makeLoading(m_stack);
    m_stack->addWidget(m_loading);

    auto *error = new DiscoverStatusBlock(m_stack);
    error->setObjectName(QStringLiteral("creator-error"));
    error->set(DiscoverStatusBlock::Mark::failed, QStringLiteral("创作者主页暂时加载失败"),
               QStringLiteral("重新加载"));
    error->button()->setObjectName(QStringLiteral("creator-reload"));
    m_error = error;
    m_reload = error->button();
    m_stack->addWidget(m_error);
    connect(error, &DiscoverStatusBlock::buttonClicked, this,
            [this] { spawn(runRefresh(this), kTag + QStringLiteral(".reload")); });
    // Without the header there is still a way out.
    for (QWidget *view : {m_loading, m_error}) {
        auto *back = new OrvatIconButton(OrvatGlyph::Back, QStringLiteral("返回"), view);
        back->setObjectName(QStringLiteral("creator-status-back"));
        // Placed by hand at the top left, outside the view's layout, so it does not shift the
        // centred content.
        back->move(8, 8);
        connect(back, &QAbstractButton::clicked, this, &CreatorDetailPage::leave);
    }

    m_content = new QWidget(m_stack);
    auto *contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    m_stack->addWidget(m_content);

    auto actions = std::make_shared<CreatorTabRowActions>();
    // The callbacks below are stored in shared objects and lists that may outlive the page, so
    // they hold this guarded pointer and do nothing once it is null.
    QPointer<CreatorDetailPage> self(this);
    actions->openPost = [self](qint64 postId) {
        if (self)
            self->openPost(postId);
    };
    actions->openCommunity = [self] {
        if (self)
            self->openCommunity();
    };
    std::shared_ptr<Clock> clock = container.read(clockProvider);
    // Falls back to the system time when the container provides no clock.
    actions->now = [clock] { return clock ? clock->nowUtc() : QDateTime::currentDateTimeUtc(); };
    // Each list gets its own copy of the shared actions, because loadMore differs: one loads
    // further posts, the other further community posts. Sharing a single object would let the
    // second assignment replace the first.
    auto postActions = std::make_shared<CreatorTabRowActions>(*actions);
    postActions->loadMore = [self] {
        if (self)
            spawn(self->m_container
                      .read(creatorDetailViewModelProvider(self->m_creatorId).notifier())
                      .loadMorePosts(),
                  kTag + QStringLiteral(".more"));
    };
    auto communityActions = std::make_shared<CreatorTabRowActions>(*actions);
    communityActions->loadMore = [self] {
        if (self)
            spawn(self->m_container
                      .read(creatorDetailViewModelProvider(self->m_creatorId).notifier())
                      .loadMoreCommunityPosts(),
                  kTag + QStringLiteral(".community_more"));
    };

    auto posts = std::make_unique<CreatorTabList>(postActions);
    posts->setObjectName(QStringLiteral("creator-posts"));
    posts->setAccessibleName(QStringLiteral("动态"));
    m_posts = posts.get();
    auto community = std::make_unique<CreatorTabList>(communityActions);
    community->setObjectName(QStringLiteral("creator-community-posts"));
    community->setAccessibleName(QStringLiteral("社区"));
    m_community = community.get();
    auto about = std::make_unique<CreatorAboutTab>(clock);
    m_about = about.get();
    // Owns the three pages until the tab view asks for them in takePage(). Their order must match
    // the tab labels and the tab constants. The separate pointers let updates fill a tab that has
    // not been opened yet.
    m_unbuilt = {std::move(posts), std::move(community), std::move(about)};
    for (CreatorTabList *list : {m_posts.data(), m_community.data()}) {
        list->onRefresh = [self] {
            if (self)
                self->refreshFromUser();
        };
    }
    m_posts->onNearEnd = [self] {
        if (self)
            self->nearEnd(postsTab);
    };
    m_community->onNearEnd = [self] {
        if (self)
            self->nearEnd(communityTab);
    };
    m_about->onRefresh = [self] {
        if (self)
            self->refreshFromUser();
    };
    connect(m_about, &CreatorAboutTab::contactTapped, this, &CreatorDetailPage::openContact);
    connect(m_about, &CreatorAboutTab::messageRequested, this, &CreatorDetailPage::sendMessage);

    m_header = new CreatorProfileHeader;
    connect(m_header, &CreatorProfileHeader::backRequested, this, &CreatorDetailPage::leave);
    connect(m_header, &CreatorProfileHeader::shareRequested, this, [this] {
        spawn(runShareMenu(this, m_header->shareMenuButton(), &m_container, m_creatorId),
              kTag + QStringLiteral(".menu"));
    });
    connect(m_header, &CreatorProfileHeader::communityRequested, this,
            &CreatorDetailPage::enterCommunity);
    connect(m_header, &CreatorProfileHeader::editRequested, this,
            &CreatorDetailPage::editHomepage);
    connect(m_header, &CreatorProfileHeader::followRequested, this,
            &CreatorDetailPage::toggleFollow);

    // The tab view fetches its pages through takePage() and starts on the posts tab.
    m_tabs = new OrvatHeaderTabView(
        m_header, {QStringLiteral("动态"), QStringLiteral("社区"), QStringLiteral("关于")},
        [this](int index) { return takePage(index); }, postsTab, m_content);
    m_tabs->setObjectName(QStringLiteral("creator-tabs"));
    m_tabs->setSwipeEnabled(false);
    m_tabs->tabStrip()->setSizing(OrvatTabSizing::Expanded);
    m_tabs->setClock(clock.get());
    contentColumn->addWidget(m_tabs, 1);
    // Switching tabs decides whether the publish button shows. It also needs a near-end check,
    // since a list whose rows do not fill its height may never be scrolled to ask for more.
    connect(m_tabs, &OrvatHeaderTabView::currentChanged, this, [this](int index) {
        placePublishButton();
        nearEnd(index);
    });

    // A child of the content but not part of its layout, so it floats over the tabs and
    // placePublishButton() has to position it.
    m_publish = new DiscoverPublishButton(m_content);
    m_publish->setObjectName(QStringLiteral("creator-publish"));
    m_publish->hide();
    connect(m_publish, &QAbstractButton::clicked, this, &CreatorDetailPage::publish);

    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    // Lets the platform's refresh key work while the focus is on the page or on a widget inside
    // it.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, &CreatorDetailPage::refreshFromUser);

    // Runs the first update now that the widgets update() touches exist.
    m_watcher.updateNow();
}

CreatorDetailPage::~CreatorDetailPage()
{
    *m_alive = false;
}

CreatorTabList *CreatorDetailPage::postsList() const
{
    return m_posts;
}

CreatorTabList *CreatorDetailPage::communityList() const
{
    return m_community;
}

CreatorAboutTab *CreatorDetailPage::about() const
{
    return m_about;
}

// Hands a page over to the tab view along with its ownership. A slot can be taken once: asking
// again for the same index gives null, as does an index outside the three.
QWidget *CreatorDetailPage::takePage(int index)
{
    if (index < 0 || index >= int(m_unbuilt.size()))
        return nullptr;
    return m_unbuilt[size_t(index)].release();
}

// Reads the answer from the stack instead of keeping a separate flag, so it cannot disagree with
// what is on screen.
CreatorDetailPage::Shown CreatorDetailPage::shown() const
{
    if (m_stack->currentWidget() == m_error)
        return Shown::error;
    if (m_stack->currentWidget() == m_content)
        return Shown::content;
    return Shown::loading;
}

SessionIdentity CreatorDetailPage::identity() const
{
    return m_container.read(sessionIdentityProvider);
}

// Tells whether work started under the given identity may still report its result. A session that
// is being terminated fails the test even while its identity is unchanged.
bool CreatorDetailPage::sameSession(const SessionIdentity &identity) const
{
    return m_container.read(sessionIdentityProvider) == identity &&
           !m_container.read(sessionTerminationBarrierProvider);
}

// Picks the view for the current provider values. The friend actions are updated on both paths,
// with an empty name while there is no loaded detail.
void CreatorDetailPage::update()
{
    const AsyncValue<CreatorDetailViewState> &value =
        m_watcher.watch(creatorDetailViewModelProvider(m_creatorId));
    const SessionIdentity session = m_watcher.watch(sessionIdentityProvider);
    const bool barrier = m_watcher.watch(sessionTerminationBarrierProvider);

    const CreatorDetailViewState *loaded = value.valueOrNull();
    // While runOpenPost() refreshes after a post was closed, the earlier friend detail is kept, so
    // a moment without data does not tear down the friend bar. It is dropped as soon as the
    // session changes or is being terminated.
    const bool keepPrevious = m_returnRefreshIdentity && *m_returnRefreshIdentity == session &&
                              !barrier && m_friendDetail;
    if (!keepPrevious)
        m_friendDetail = loaded ? std::optional<CreatorDetail>(loaded->detail) : std::nullopt;

    // Loaded data wins over an error: when a reload fails but the old value is still there, the
    // content stays, and the error view appears only with nothing to show.
    QWidget *body = m_content;
    if (!loaded)
        body = value.hasError() ? m_error : m_loading;
    // Leaves the stack alone when the view is unchanged, as on most updates that only carry new
    // counts.
    if (m_stack->currentWidget() != body)
        m_stack->setCurrentWidget(body);
    if (!loaded) {
        updateFriendActions(QString());
        return;
    }
    // A preview draft is laid over the loaded state for display; the friend detail above is taken
    // from the state without it.
    showState(m_preview ? m_preview->applyTo(*loaded) : *loaded);
}

// Spreads one state over the header, the lists, the about tab and the floating controls. It also
// refreshes m_ownHomepage, m_shownDetail and m_canMessage, which the action methods rely on.
void CreatorDetailPage::showState(const CreatorDetailViewState &state)
{
    const std::optional<OVUser> user = m_watcher.watch(ovCurrentUserProvider);
    const std::optional<QString> viewerCreatorId = user ? user->creatorId() : std::nullopt;
    m_ownHomepage = isOwnCreatorHomepage(state.detail, m_creatorId, viewerCreatorId);
    const CreatorSummary summary =
        m_watcher.watch(creatorDisplayProfileProvider(state.detail.summary));
    // Keeps the detail with the display version of the summary, so actions such as sendMessage()
    // use the same avatar as the header.
    m_shownDetail = state.detail;
    m_shownDetail->summary = summary;

    CreatorProfileHeaderContent header;
    header.summary = summary;
    header.userId = creatorUserIdOf(&state.detail, m_chatUserId);
    if (m_preview)
        header.coverBytes = m_preview->coverBytes;
    header.entryCommunity = state.detail.entryCommunity;
    header.ownHomepage = m_ownHomepage;
    // m_entering is a plain member that no provider announces, so runEnterCommunity() schedules an
    // update itself whenever it changes.
    header.entering = m_entering;
    header.followSubmitting = state.followSubmitting;
    header.shareMenu = m_container.read(shareCapabilitiesProvider).anyShareChannel();
    m_header->setContent(header);

    m_posts->setRows(creatorPostsTabRows(state));
    m_community->setRows(creatorCommunityTabRows(state));

    // A chat needs the permission and a usable id: an id of only spaces leaves the button
    // disabled. sendMessage() relies on this check before it dereferences the id.
    m_canMessage = state.detail.canStartDirectChat && state.detail.directChatImUserId &&
                   !state.detail.directChatImUserId->trimmed().isEmpty();
    CreatorAboutContent about;
    about.summary = summary;
    about.ownHomepage = m_ownHomepage;
    about.canMessage = m_canMessage;
    m_about->setContent(about);

    // Has to follow setContent(), because the name comes from the header.
    updateFriendActions(m_header->shownName());
    placePublishButton();
}

// Keeps the friend bar and the header's relationship menu in step with the user they act on. The
// bar depends on the user id alone; the menu is also replaced when the friendship or the shown
// name changes.
void CreatorDetailPage::updateFriendActions(const QString &shownName)
{
    CreatorFriendActionsInput input;
    input.creatorId = m_creatorId;
    input.routeChatUserId = m_chatUserId;
    input.preview = m_preview.has_value();
    input.detail = m_friendDetail ? &*m_friendDetail : nullptr;
    const std::optional<OVUser> user = m_watcher.watch(ovCurrentUserProvider);
    input.viewerCreatorId = user ? user->creatorId() : std::nullopt;
    // No id means that no friend actions apply here, and both the bar and the menu are removed
    // below.
    const std::optional<qint64> userId = creatorFriendActionsUserId(input);

    bool isFriend = false;
    if (userId) {
        const AsyncValue<ChatProfileFriendActionState> &relation =
            m_watcher.watch(chatProfileFriendActionProvider(*userId));
        const ChatProfileFriendActionState *state = relation.valueOrNull();
        // Counts as not a friend while the relationship is still loading or could not be loaded.
        isFriend = state && state->relationship == ChatProfileFriendRelationship::friend_;
    }

    if (userId != m_friendUserId) {
        m_friendUserId = userId;
        if (m_friendBar) {
            // Hiding takes the old bar out of the layout at once, while deleteLater() puts off its
            // destruction until control is back in the event loop.
            m_friendBar->hide();
            m_friendBar->deleteLater();
        }
        m_friendBar = nullptr;
        // An empty optional never equals a bool, so the comparison further down fails and the menu
        // is rebuilt for the new user even if the friendship and name are the same.
        m_menuIsFriend.reset();
        if (userId) {
            auto *bar = new ChatProfileFriendButton(m_container, *userId, m_creatorId, m_content);
            bar->setObjectName(QStringLiteral("creator-friend-bar"));
            static_cast<QVBoxLayout *>(m_content->layout())->addWidget(bar);
            m_friendBar = bar;
        }
    }
    if (!userId) {
        if (m_menu)
            m_header->setRelationshipMenu(nullptr);
        m_menu = nullptr;
        return;
    }
    // Avoids replacing a menu that is still right. If m_menuIsFriend is false and the relationship
    // becomes friend, the test fails and a menu for a friend is made.
    if (m_menu && m_menuIsFriend == isFriend && m_menuName == shownName)
        return;
    m_menuIsFriend = isFriend;
    m_menuName = shownName;
    QPointer<CreatorDetailPage> self(this);
    // Stays empty when no share channel is available; otherwise the menu gets a callback that
    // shares directly, without opening the share menu first.
    std::function<void()> share;
    if (m_container.read(shareCapabilitiesProvider).anyShareChannel())
        share = [self] {
            if (self)
                self->share();
        };
    auto *menu = new UserRelationshipMenu(
        m_container, *userId, shownName, isFriend, Qt::white, QColor(0, 0, 0, 100),
        // A blocked creator's page closes; after a removal it stays and its
        // friend actions follow the friend list.
        [self](UserRelationshipMenu::Action done) {
            if (self && done == UserRelationshipMenu::Action::block)
                spawn(popIfPossible(QPointer<QWidget>(self.data())), kTag + QStringLiteral(".blocked"));
        },
        std::move(share), nullptr);
    menu->setObjectName(QStringLiteral("creator-relationship-menu"));
    m_header->setRelationshipMenu(menu);
    m_menu = menu;
}

// Shows the publish button only on the community tab of a creator who has a community, 20 pixels
// in from the lower right corner of the tabs. For tabs of 400 by 800 at the origin and a button of
// 56 by 56, right() is 399 and bottom() is 799, which puts the button at 323, 723.
void CreatorDetailPage::placePublishButton()
{
    const bool shown = m_shownDetail && m_tabs->currentIndex() == communityTab &&
                       creatorCommunityOf(*m_shownDetail).has_value();
    m_publish->setVisible(shown);
    if (!shown)
        return;
    const QSize side = m_publish->sizeHint();
    const QRect area = m_tabs->geometry();
    m_publish->setGeometry(area.right() - 20 - side.width(), area.bottom() - 20 - side.height(),
                           side.width(), side.height());
    // Siblings added later, such as a new friend bar, would otherwise be stacked above it.
    m_publish->raise();
}

void CreatorDetailPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout moves the button, so it has to follow the page's size by hand.
    placePublishButton();
}

// Loads the next part of a list once its end is close. It is called when a list reports this and
// after a tab switch, so it checks everything again itself.
void CreatorDetailPage::nearEnd(int tab)
{
    // A report from a tab that is not on display is dropped; switching to that tab later runs the
    // check again.
    if (tab != m_tabs->currentIndex() || shown() != Shown::content)
        return;
    const CreatorDetailViewState *state =
        m_container.read(creatorDetailViewModelProvider(m_creatorId)).valueOrNull();
    if (!state)
        return;
    // The about tab has no list and ends here with null.
    CreatorTabList *list = tab == postsTab ? m_posts.data()
                           : tab == communityTab ? m_community.data()
                                                 : nullptr;
    // With 300 left and a load distance of 200 nothing happens; with 150 left the load may start.
    if (!list || list->distanceToEnd() >= list->loadMoreDistance())
        return;
    CreatorDetailViewModel &model =
        m_container.read(creatorDetailViewModelProvider(m_creatorId).notifier());
    // After a failure only the footer retries.
    if (tab == postsTab && !state->postsLoadError && state->hasMorePosts &&
        !state->loadingMorePosts)
        spawn(model.loadMorePosts(), kTag + QStringLiteral(".more"));
    else if (tab == communityTab && !state->communityLoadError && state->hasMoreCommunityPosts &&
             !state->loadingMoreCommunityPosts)
        spawn(model.loadMoreCommunityPosts(), kTag + QStringLiteral(".community_more"));
}

// Actions

void CreatorDetailPage::refreshFromUser()
{
    spawn(runRefresh(this), kTag + QStringLiteral(".refresh"));
}

// Refreshes the page for the reload button, the pull gesture and the refresh key alike.
QCoro::Task<> CreatorDetailPage::runRefresh(QPointer<CreatorDetailPage> page)
{
    if (!page)
        co_return;
    // Both are noted before the wait, since the session and the view can be different by the time
    // the refresh ends.
    const SessionIdentity identity = page->identity();
    const bool hadContent = page->shown() == Shown::content;
    if (page->m_about)
        page->m_about->setRefreshing(true);
    CreatorDetailViewModel &model =
        page->m_container.read(creatorDetailViewModelProvider(page->m_creatorId).notifier());
    bool failed = false;
    try {
        QCoro::Task<> refreshing = model.refresh();
        co_await std::move(refreshing);
    } catch (...) {
        // Only noted here, so that the indicator is switched off below after a failure too.
        failed = true;
    }
    if (!page)
        co_return;
    if (page->m_about)
        page->m_about->setRefreshing(false);
    // The message says that the old content was kept, which is true only if there was content
    // before. The user of a new session is not told about the old session's failure.
    if (failed && hadContent && page->sameSession(identity))
        page->toast(QStringLiteral("刷新失败，已保留原内容"));
}

void CreatorDetailPage::toggleFollow()
{
    // Following is blocked in a preview and on one's own homepage.
    if (m_preview || m_ownHomepage)
        return;
    spawn(runFollow(this), kTag + QStringLiteral(".follow"));
}

QCoro::Task<> CreatorDetailPage::runFollow(QPointer<CreatorDetailPage> page)
{
    if (!page)
        co_return;
    const SessionIdentity identity = page->identity();
    CreatorDetailViewModel &model =
        page->m_container.read(creatorDetailViewModelProvider(page->m_creatorId).notifier());
    bool failed = false;
    try {
        QCoro::Task<> toggling = model.toggleFollow();
        co_await std::move(toggling);
    } catch (...) {
        failed = true;
    }
    // The page is tested before the session, because sameSession() reads through it.
    if (failed && page && page->sameSession(identity))
        page->toast(QStringLiteral("关注状态更新失败，请稍后重试"));
}

// Opens the entry community directly for its owner or a member; anyone else joins it first and is
// then taken there.
void CreatorDetailPage::enterCommunity()
{
    if (!m_shownDetail || !m_shownDetail->entryCommunity)
        return;
    // A copy, so the entry stays valid if an update replaces m_shownDetail.
    const EntryCommunity entry = *m_shownDetail->entryCommunity;
    if (m_ownHomepage || entry.isJoined) {
        push(AppRoutes::communityDetailPath(entry.id));
        return;
    }
    // A preview shows the entry community but joins nothing.
    if (m_preview || m_entering)
        return;
    spawn(runEnterCommunity(this), kTag + QStringLiteral(".enter"));
}

// Joins the entry community and opens it. m_entering is set before the first wait, so a second tap
// is turned away in enterCommunity() while the join is running.
QCoro::Task<> CreatorDetailPage::runEnterCommunity(QPointer<CreatorDetailPage> page)
{
    if (!page)
        co_return;
    page->m_entering = true;
    page->m_watcher.scheduleUpdate();
    const SessionIdentity identity = page->identity();
    CreatorDetailViewModel &model =
        page->m_container.read(creatorDetailViewModelProvider(page->m_creatorId).notifier());
    std::optional<EntryCommunity> entered;
    try {
        QCoro::Task<EntryCommunity> entering = model.enterCommunity();
        entered = co_await std::move(entering);
    } catch (...) {
        entered.reset();
    }
    if (!page)
        co_return;
    // Cleared before the session check: returning first would leave the button stuck in its
    // entering state after a change of session.
    page->m_entering = false;
    page->m_watcher.scheduleUpdate();
    if (!page->sameSession(identity))
        co_return;
    if (!entered) {
        page->toast(QStringLiteral("加入社区失败，请稍后重试"));
        co_return;
    }
    // Uses the id returned by the join, not the one shown when the button was tapped.
    page->push(AppRoutes::communityDetailPath(entered->id));
}

void CreatorDetailPage::openPost(qint64 postId)
{
    // Ignores ids that are not positive, and further taps until the earlier post was closed and
    // the refresh after it has ended.
    if (m_openingPost || postId <= 0)
        return;
    spawn(runOpenPost(this, postId), kTag + QStringLiteral(".post"));
}

QCoro::Task<> CreatorDetailPage::runOpenPost(QPointer<CreatorDetailPage> page, qint64 postId)
{
    if (!page)
        co_return;
    page->m_openingPost = true;
    const SessionIdentity identity = page->identity();
    QCoro::Task<std::any> pushing =
        GuardedNavigation::pushGuarded(page.data(), AppRoutes::postDetailPath(postId));
    // Resumes when the guarded push has finished, which for an opened post is after the user came
    // back.
    co_await std::move(pushing);
    if (!page)
        co_return;
    // After a change of session the page is not refreshed here and only gives up the opening flag.
    if (page->sameSession(identity)) {
        // Counts may have changed while the post was open.
        page->m_returnRefreshIdentity = identity;
        CreatorDetailViewModel &model =
            page->m_container.read(creatorDetailViewModelProvider(page->m_creatorId).notifier());
        try {
            QCoro::Task<> refreshing = model.refresh();
            co_await std::move(refreshing);
        } catch (...) {
            // The view model shows a failed refresh itself.
        }
        if (!page)
            co_return;
        // Must come before the scheduled update, so that update() takes the friend detail from the
        // current state again instead of keeping the earlier one.
        page->m_returnRefreshIdentity.reset();
        page->m_watcher.scheduleUpdate();
    }
    // Reached with or without a refresh and after a failed one; otherwise no further post could be
    // opened from this page.
    page->m_openingPost = false;
}

void CreatorDetailPage::openCommunity()
{
    if (!m_shownDetail)
        return;
    // Goes to the community that creatorCommunityOf() finds, without joining, whereas
    // enterCommunity() works with the entry community.
    if (const std::optional<CreatorCommunityRef> community = creatorCommunityOf(*m_shownDetail))
        push(AppRoutes::communityDetailPath(community->id));
}

void CreatorDetailPage::publish()
{
    if (!m_shownDetail)
        return;
    // Looked up again at the tap, because the detail may have changed since the button was placed;
    // without a community there is nothing to publish to.
    const std::optional<CreatorCommunityRef> community = creatorCommunityOf(*m_shownDetail);
    if (!community)
        return;
    AppRoutes::PublishOptions options;
    options.communityId = community->id;
    push(AppRoutes::publishPostPath(options));
}

void CreatorDetailPage::openContact(const QString &handle)
{
    // A handle that gives no address ends in the same message as a launch that fails, so the user
    // sees one kind of error.
    const std::optional<QUrl> address = creatorContactAddress(handle);
    if (!address) {
        toast(QStringLiteral("无法打开链接，请稍后重试"));
        return;
    }
    spawn(runOpenContact(this, *address), kTag + QStringLiteral(".contact"));
}

QCoro::Task<> CreatorDetailPage::runOpenContact(QPointer<CreatorDetailPage> page, QUrl address)
{
    if (!page)
        co_return;
    const UrlLauncher launcher(page->m_container.read(engineMessengerProvider));
    QCoro::Task<bool> launching = launchAddress(launcher, std::move(address));
    const bool opened = co_await std::move(launching);
    // The page is needed only to show the message; a successful launch ends silently.
    if (!opened && page)
        page->toast(QStringLiteral("无法打开链接，请稍后重试"));
}

void CreatorDetailPage::sendMessage()
{
    // m_canMessage was computed together with m_shownDetail, so once it is true the id below is
    // present and not blank.
    if (!m_shownDetail || !m_canMessage || m_ownHomepage)
        return;
    const CreatorSummary &summary = m_shownDetail->summary;
    push(AppRoutes::c2cConversationPath(m_shownDetail->directChatImUserId->trimmed(),
                                        m_header->shownName(), summary.avatarUrl));
}

void CreatorDetailPage::share()
{
    spawn(runShare(this, &m_container, m_creatorId), kTag + QStringLiteral(".share"));
}

void CreatorDetailPage::editHomepage()
{
    push(AppRoutes::mineCreatorHomepageSettings);
}

void CreatorDetailPage::leave()
{
    // Used by the header's back button and by those on the loading and error views.
    spawn(popOrHome(this), kTag + QStringLiteral(".leave"));
}

void CreatorDetailPage::push(const QString &location)
{
    // Starts a guarded navigation without waiting for it; whatever the opened page returns is
    // dropped.
    spawn(pushLocation(this, location), kTag + QStringLiteral(".push"));
}

void CreatorDetailPage::toast(const QString &text)
{
    OrvatToast::show(this, text, OrvatToastType::Error);
}

} // namespace orvat
