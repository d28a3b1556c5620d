/*
 * Shows one user's profile, driven by the view model provider for m_userId. The watcher calls
 * update(), which turns the provider's value into one page of m_stack: spinner, error text or
 * profile list. A profile that belongs to a creator stays on the spinner until handOver() replaces
 * the route. The controls change no widget themselves: they call the provider's notifier or the
 * router, and new state comes back through the watcher. Work that outlives a call holds the page
 * by QPointer, since the user can leave while it is running.
 */
#include "public_user_profile_page.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/profile/chat_profile_friend_button.h"
#include "app/components/profile/user_relationship_menu.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/viewmodels/public_profile/public_profile_rules.h"
#include "app/viewmodels/public_profile/public_profile_view_model.h"
#include "framework/async/spawn.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "public_profile_list.h"
#include "public_profile_top.h"
#include "public_user_profile_header.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.public_profile");
const QString kTitle = QStringLiteral("个人详情");
const QString kLoadMoreFailed = QStringLiteral("加载更多失败，请稍后重试");

// The parameters are taken by value so that they live in the coroutine's own frame; push() passes
// a reference that may be gone once the first suspension returns to the caller.
QCoro::Task<> pushLocation(QPointer<QWidget> page, QString location)
{
    QCoro::Task<std::any> pushing = GuardedNavigation::pushGuarded(page, std::move(location));
    co_await std::move(pushing);
}

// Does nothing when the page has already been destroyed or no router is found for it.
QCoro::Task<> popPage(QPointer<QWidget> page)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    QCoro::Task<bool> popping = router->back();
    co_await std::move(popping);
}

// Only a positive id counts as a creator: an absent creatorId and 0 both mean an ordinary profile.
// showState() relies on this check before it dereferences creatorId.
bool isCreator(const PublicUserProfile &profile)
{
    return profile.creatorId && *profile.creatorId > 0;
}

} // namespace

// Builds the fixed frame of app bar, stack and bottom area. The list, the menu and the friend
// button depend on the loaded profile and are created later by showState() and its helpers.
PublicUserProfilePage::PublicUserProfilePage(ProviderContainer &container, qint64 userId,
                                             bool fromChat, QWidget *parent)
    : QWidget(parent)
    , m_watcher(this, [this] { update(); })
    , m_container(container)
    , m_userId(userId)
    , m_fromChat(fromChat)
{
    setObjectName(QStringLiteral("public_user_profile_page"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(background);
    m_watcher.useContainer(container);

    m_appBar = new OrvatSecondaryAppBar(kTitle);
    m_appBar->setObjectName(QStringLiteral("public-profile-app-bar"));
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this,
            [this] { spawn(popPage(this), kTag + QStringLiteral(".back")); });

    // QStackedWidget makes the first widget added the current one, so the spinner is what shows
    // until update() picks a page.
    m_stack = new QStackedWidget;
    m_loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(m_loading);
    auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 28, m_loading);
    spinner->setAccessibleName(QStringLiteral("正在加载"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    m_error = new QWidget;
    auto *errorLayout = new QVBoxLayout(m_error);
    errorLayout->setContentsMargins(24, 24, 24, 24);
    // With a stretch of 1 above and 2 below, the error block sits about a third of the way down
    // the free height.
    errorLayout->addStretch(1);
    m_errorText = new OrvatLabel(m_error);
    m_errorText->setObjectName(QStringLiteral("public-profile-error"));
    const OrvatTextStyle errorStyle =
        OrvatTextStyles::bodyMedium.withColor(OrvatColors::secondaryText);
    m_errorText->setFont(errorStyle.font());
    QPalette errorPalette = m_errorText->palette();
    errorPalette.setColor(QPalette::WindowText, errorStyle.color);
    m_errorText->setPalette(errorPalette);
    m_errorText->setAlignment(Qt::AlignHCenter);
    m_errorText->setWordWrap(true);
    errorLayout->addWidget(m_errorText);
    auto *reload = new QPushButton(QStringLiteral("重新加载"), m_error);
    reload->setObjectName(QStringLiteral("public-profile-reload"));
    OrvatTheme::applyButtonVariant(reload, OrvatButtonVariant::Outlined);
    reload->setMaximumWidth(200);
    errorLayout->addSpacing(12);
    errorLayout->addWidget(reload, 0, Qt::AlignHCenter);
    errorLayout->addStretch(2);
    m_reload = reload;
    connect(reload, &QPushButton::clicked, this, &PublicUserProfilePage::refresh);
    m_stack->addWidget(m_error);

    m_bottom = new QWidget;
    auto *bottomLayout = new QVBoxLayout(m_bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_bottom->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_bottom);

    // Display names can change without a new profile state, so the watcher is asked to run
    // update() again; the title and the menu then pick up the new name.
    if (UserDisplayNameData *names = userDisplayNameData(this))
        connect(names, &UserDisplayNameData::changed, this, [this] { m_watcher.scheduleUpdate(); });
    // Has to come last: update() runs at once and uses m_appBar, m_stack and m_bottom.
    m_watcher.updateNow();
}

PublicUserProfilePage::~PublicUserProfilePage() = default;

// Read back from the stack instead of being stored, so it can't disagree with what is on screen.
// Handing over has no page of its own: it is the spinner with m_handOverScheduled set.
PublicUserProfilePage::Shown PublicUserProfilePage::shown() const
{
    if (m_stack->currentWidget() == m_error)
        return Shown::error;
    if (m_list && m_stack->currentWidget() == m_list)
        return Shown::content;
    return m_handOverScheduled ? Shown::handingOver : Shown::loading;
}

// Tests for a value before it tests for an error, so the profile shows whenever valueOrNull()
// yields one. Without a value, the title goes back to the generic one and the parts that depend on
// a profile are taken down before the error or the spinner appears.
void PublicUserProfilePage::update()
{
    const AsyncValue<PublicUserProfileViewState> value =
        m_watcher.watch(publicUserProfileViewModelProvider(m_userId));
    if (const PublicUserProfileViewState *state = value.valueOrNull()) {
        showState(*state);
        return;
    }
    m_appBar->setTitle(kTitle);
    // An empty state is the way to ask for no menu, as updateMenu() wants a positive profile id.
    updateMenu({}, QString());
    updateFriendBar(false);
    if (value.hasError()) {
        const QString text = publicProfileErrorText(value.error());
        m_errorText->setText(text);
        m_errorText->setAccessibleName(text);
        m_stack->setCurrentWidget(m_error);
        return;
    }
    m_stack->setCurrentWidget(m_loading);
}

// Called for each state that has a profile. A creator's profile leaves early with the spinner; any
// other one fills the list, then the menu and the friend bar.
void PublicUserProfilePage::showState(const PublicUserProfileViewState &state)
{
    const PublicUserProfile &profile = state.profile;
    UserNameQuery query;
    query.userId = QString::number(profile.id);
    const QString name = userName(this, profile.nickname, query);
    m_appBar->setTitle(name);
    if (isCreator(profile)) {
        updateMenu({}, QString());
        updateFriendBar(false);
        m_stack->setCurrentWidget(m_loading);
        scheduleHandOver(*profile.creatorId);
        return;
    }
    // Built once, for the first ordinary profile. Later states go through setProfile() and
    // setRows() on the same widgets, so the signals are connected a single time.
    if (!m_list) {
        m_top = new PublicProfileTop(profile);
        auto actions = std::make_shared<PublicProfileRowActions>();
        // The actions are shared, so a holder may call them after the page has gone; the guarded
        // pointer turns such a call into a no-op.
        QPointer<PublicUserProfilePage> self(this);
        actions->openPost = [self](qint64 postId) {
            if (self)
                self->openPost(postId);
        };
        actions->loadMore = [self] {
            if (self)
                self->loadMore();
        };
        // Captures the container rather than the page, so reading the clock doesn't depend on the
        // page being alive. The container must outlive the actions.
        ProviderContainer *container = &m_container;
        actions->now = [container] { return container->read(clockProvider)->nowUtc(); };
        m_list = new PublicProfileList(m_top, actions);
        m_list->onRefresh = [this] { refresh(); };
        connect(m_top, &PublicProfileTop::showAllRequested, this, &PublicUserProfilePage::showAll);
        connect(m_top->header(), &PublicUserProfileHeader::messageRequested, this,
                &PublicUserProfilePage::sendMessage);
        m_stack->addWidget(m_list);
    }
    m_top->setProfile(profile, state.showAllPosts);
    m_list->setRows(publicProfileRows(state));
    // Switched only after the header and rows are filled, so the list never appears with the
    // previous state's content.
    m_stack->setCurrentWidget(m_list);
    updateMenu(state, name);
    const QString relation = profile.relationship.state;
    // Every relation other than these two gets the add-friend bar, including a state string this
    // code doesn't know.
    updateFriendBar(relation != QLatin1String("self") && relation != QLatin1String("friend"));
}

// Keeps the menu in step with the profile by replacing the widget, not by changing it.
// m_menuIsFriend and m_menuName record what the present menu was built for, and a call with the
// same pair leaves it alone.
void PublicUserProfilePage::updateMenu(const PublicUserProfileViewState &state,
                                       const QString &shownName)
{
    const PublicUserProfile &profile = state.profile;
    const bool shown = profile.id > 0 && !isCreator(profile) && !profile.relationship.isSelf();
    if (!shown) {
        // The menu's own callback can lead back here, through relationshipEnded() and the
        // invalidated provider, so deletion waits for the event loop. Clearing m_menu right away
        // makes relationshipMenu() answer null from now on.
        if (m_menu)
            m_menu->deleteLater();
        m_menu = nullptr;
        m_menuIsFriend.reset();
        return;
    }
    const bool isFriend = profile.relationship.isFriend();
    // An empty m_menuIsFriend equals neither true nor false. Going from stranger to friend under
    // the same name still rebuilds the menu, because the first half of the pair differs.
    if (m_menu && m_menuIsFriend == isFriend && m_menuName == shownName)
        return;
    // A busy menu keeps running its flow; the next change rebuilds it.
    if (m_menu && m_menu->isBusy())
        return;
    if (m_menu)
        m_menu->deleteLater();
    QPointer<PublicUserProfilePage> self(this);
    auto *menu = new UserRelationshipMenu(
        m_container, m_userId, profile.nickname, isFriend, OrvatColors::text, std::nullopt,
        [self](UserRelationshipMenu::Action) {
            if (self)
                self->relationshipEnded();
        },
        nullptr);
    menu->setObjectName(QStringLiteral("public-profile-relationship-menu"));
    m_appBar->addTrailingWidget(menu);
    m_menu = menu;
    m_menuIsFriend = isFriend;
    m_menuName = shownName;
}

// Can be called on every update: an existing button is kept, along with whatever it is doing, and
// m_bottom is hidden without one so that it takes no room in the layout.
void PublicUserProfilePage::updateFriendBar(bool shown)
{
    if (!shown) {
        if (m_friendBar)
            m_friendBar->deleteLater();
        // Must be cleared here. deleteLater() leaves the button alive for a while, and a call with
        // true in that time would otherwise find it, return early and lose the bar when the
        // deletion runs.
        m_friendBar = nullptr;
        m_bottom->hide();
        return;
    }
    if (m_friendBar)
        return;
    m_friendBar = new ChatProfileFriendButton(m_container, m_userId, std::nullopt, m_bottom);
    m_friendBar->setObjectName(QStringLiteral("public-profile-friend-bar"));
    m_bottom->layout()->addWidget(m_friendBar);
    m_bottom->show();
}

void PublicUserProfilePage::scheduleHandOver(qint64 creatorId)
{
    // update() may run several times while the creator's profile is shown; the flag limits this to
    // one replacement of the route.
    if (m_handOverScheduled)
        return;
    m_handOverScheduled = true;
    // After the frame that shows the spinner.
    QPointer<PublicUserProfilePage> self(this);
    QTimer::singleShot(0, this, [self, creatorId] {
        if (self)
            self->handOver(creatorId);
    });
}

// Runs a turn of the event loop after it was scheduled, so it checks again that this page is on
// top. Otherwise replace() would swap out a different page that was opened meanwhile.
void PublicUserProfilePage::handOver(qint64 creatorId)
{
    Router *router = Router::of(this);
    if (!router || !isCurrent())
        return;
    router->replace(publicProfileCreatorLocation(creatorId, m_userId, m_fromChat));
}

bool PublicUserProfilePage::isCurrent() const
{
    const NavigatorStack *stack = NavigatorStack::of(this);
    const QWidget *top = stack ? stack->topPage() : nullptr;
    // The navigator's top page may be a wrapper around this widget, so an ancestor counts as well.
    if (!top || (top != this && !top->isAncestorOf(this)))
        return false;
    const Router *router = Router::of(this);
    // QUrl drops the query before the comparison. For user 7, "/users/7/profile?a=b" has the path
    // "/users/7/profile" and matches.
    return router && QUrl(router->location()).path() ==
                         AppRoutes::publicUserProfilePath(m_userId);
}

void PublicUserProfilePage::refresh()
{
    auto &model = m_container.read(publicUserProfileViewModelProvider(m_userId).notifier());
    spawn(model.refresh(), kTag + QStringLiteral(".refresh"));
}

void PublicUserProfilePage::loadMore()
{
    // loadMore() and showAll() share this flag, so one paging request runs at a time and a further
    // one is dropped, not queued.
    if (m_paging)
        return;
    spawn(runPaging(this, false), kTag + QStringLiteral(".more"));
}

void PublicUserProfilePage::showAll()
{
    if (m_paging)
        return;
    spawn(runPaging(this, true), kTag + QStringLiteral(".all"));
}

// A failed page must not leave the slot or vanish: it says so, and the
// button, enabled again by the cleared flag, can be pressed once more.
QCoro::Task<> PublicUserProfilePage::runPaging(QPointer<PublicUserProfilePage> page, bool all)
{
    // QCoro tasks run eagerly up to their first suspension, so page is still the caller's live
    // object here and the flag is set before loadMore() or showAll() returns. A quick second press
    // therefore finds it set.
    page->m_paging = true;
    QString failure;
    try {
        auto &model =
            page->m_container.read(publicUserProfileViewModelProvider(page->m_userId).notifier());
        QCoro::Task<> paging = all ? model.showAll() : model.loadMore();
        co_await std::move(paging);
    } catch (const ApiException &error) {
        // The exception's own message is preferred; the general text stands in when it is empty.
        failure = error.message().isEmpty() ? kLoadMoreFailed : error.message();
    } catch (...) {
        failure = kLoadMoreFailed;
    }
    // The page may have been destroyed during the await, so no member is touched before this test.
    if (!page)
        co_return;
    // Reached after success and after both kinds of failure, because neither handler returns.
    // Leaving it set would block paging for the rest of the page's life.
    page->m_paging = false;
    if (!failure.isEmpty())
        OrvatToast::show(page, failure, OrvatToastType::Error);
}

void PublicUserProfilePage::openPost(qint64 postId)
{
    push(AppRoutes::postDetailPath(postId));
}

// Reads the state at the moment of the press for the name and avatar. Without a profile or a chat
// id there is no conversation to open, and the press is ignored.
void PublicUserProfilePage::sendMessage(const QString &imUserId)
{
    const AsyncValue<PublicUserProfileViewState> value =
        m_container.read(publicUserProfileViewModelProvider(m_userId));
    const PublicUserProfileViewState *state = value.valueOrNull();
    if (!state || imUserId.isEmpty())
        return;
    push(AppRoutes::c2cConversationPath(imUserId, state->profile.nickname,
                                        state->profile.avatarUrl));
}

// Leaves the page if it is on top and something lies beneath it. Otherwise it stays and
// invalidates the provider, so that the profile is loaded anew with the changed relationship.
void PublicUserProfilePage::relationshipEnded()
{
    Router *router = Router::of(this);
    if (router && router->canPop() && isCurrent()) {
        spawn(popPage(this), kTag + QStringLiteral(".ended"));
        return;
    }
    m_container.invalidate(publicUserProfileViewModelProvider(m_userId));
}

void PublicUserProfilePage::push(const QString &location)
{
    spawn(pushLocation(this, location), kTag + QStringLiteral(".push"));
}

} // namespace orvat
