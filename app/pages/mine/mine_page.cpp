/*
 * Builds the user's own page from the session, the loaded profile, the cached user and the refresh
 * status. The constructor lays out the fixed parts, and the first rebuild adds the scroll area
 * around them. A rebuild then settles which notices show and sums up the rest in a Shown value,
 * which showContent compares with the last one before it replaces widgets. Taps, F5 and pulls
 * start coroutines through spawn; those that touch the page again after a wait hold it in a
 * QPointer and check it first.
 */
#include "mine_page.h"

#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/companion/companion_mine_entry.h"
#include "app/components/creator_managers/community_management_entry.h"
#include "app/components/mine/mine_dashboard_entries.h"
#include "app/components/mine/mine_inline_notice.h"
#include "app/components/mine/mine_menu_section.h"
#include "app/components/mine/mine_profile_header.h"
#include "app/components/mine/mine_quick_actions.h"
#include "app/components/mine/sorv_id_actions.h"
#include "app/components/mine/sorv_qr_dialog.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/services/offline/refresh_primary_page.h"
#include "app/services/session/session_termination_coordinator.h"
#include "app/session/session_store.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "app/stores/shell/primary_tabs.h"
#include "app/viewmodels/mine/mine_refresh_status.h"
#include "app/viewmodels/mine/mine_view_model.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "mine_error_card.h"
#include "mine_initial_header.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("mine.page");
constexpr int kPadding = 16;
constexpr int kSectionGap = 12;

// Rethrowing is the way to reach the type inside an exception_ptr. Null has to be answered first,
// because rethrowing a null pointer is undefined. Errors other than ApiException count as not
// unauthorized and so lead to a reload instead of a new sign-in.
bool isUnauthorized(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.type() == ApiExceptionType::unauthorized;
    } catch (...) {
        return false;
    }
}

// Lets ids held as text be compared with the profile's number. Spaces around it are dropped and
// the rest must be a whole number: " 42 " gives 42, while "42a", an empty text and a missing id
// all give nullopt.
std::optional<qint64> numericId(const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    bool ok = false;
    const qint64 value = id->trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// The thin bar over the page while a refresh the user sees runs.
class RefreshBar : public QWidget
{
public:
    RefreshBar()
    {
        setObjectName(QStringLiteral("mine-refresh-progress"));
        setFixedHeight(2);
        setAccessibleName(QStringLiteral("正在刷新"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), OrvatColors::brandTint);
        // The filled part is a fixed third of the width, 100 of 300 pixels for example. It says
        // that work is running, not how far it has come.
        painter.fillRect(QRect(0, 0, width() / 3, height()), OrvatColors::brand);
    }
};

QPushButton *textAction(const QString &label, const QString &key)
{
    auto *button = new QPushButton(label);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(orvatFont(14, 500));
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 8px; }")
            .arg(OrvatColors::text.name()));
    return button;
}

// Both parameters are taken by value, since a coroutine may go on after its caller has returned
// and references to the caller's variables would then dangle.
QCoro::Task<> pushTo(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

// Shows the dialog only if the page is still there when the guard runs this. The empty std::any is
// there just to fit the guard's action type, as the dialog yields no result.
QCoro::Task<std::any> qrShown(QPointer<QWidget> context, ProviderContainer *container,
                              QString sorvId, QString nickname)
{
    if (context)
        co_await SorvQrDialog::present(context, container, sorvId, nickname);
    co_return std::any();
}

QCoro::Task<> showQrGuarded(QPointer<QWidget> context, ProviderContainer *container, QString sorvId,
                            QString nickname)
{
    // std::bind stores copies of the arguments, so the action does not depend on this function's
    // parameters after it has been moved into the guard.
    GuardedNavigation::Action action = std::bind(qrShown, context, container, sorvId, nickname);
    co_await GuardedNavigation::runGuardedModal(context, std::move(action));
}

// The false means not in the background: refreshAsTabAsks passes its background flag in the same
// position. Both the user's refresh and the creator check go through here.
QCoro::Task<> foregroundRefresh(ProviderContainer *container)
{
    auto refreshing = container->read(mineViewModelProvider.notifier()).refresh(false);
    co_await std::move(refreshing);
}

} // namespace

// What the page derived from its providers on the last rebuild.
struct MinePage::Shown
{
    // Every field takes part in the defaulted comparison, and equal values keep the present
    // widgets. Whatever the content is built from has to be stored here, or a change in it would
    // not reach the screen.
    MineContentKind kind = MineContentKind::initial;
    std::optional<MineProfile> profile;
    std::optional<OVUser::Fields> cached;
    bool activeCreator = false;

    friend bool operator==(const Shown &, const Shown &) = default;
};

// All four conditions must hold: normal status, verified, creator status "active" and a creator
// id. A profile with everything but the id still gets the member content. Both rebuild and
// cachedCreatorCheck rely on this one test.
bool isActiveCreatorProfile(const MineProfile &profile)
{
    return profile.status == QLatin1String("normal") && profile.verified &&
           profile.creatorStatus == QStringLiteral("active") && profile.creatorId.has_value();
}

MinePage::MinePage(QWidget *parent)
    : ConsumerWidget(parent)
    , m_progress(new RefreshBar)
    , m_statusNotice(new MineInlineNotice(QString(), QIcon(), OrvatColors::error))
    , m_cachedNotice(new QWidget)
    , m_errorCard(new MineErrorCard)
{
    setObjectName(QStringLiteral("mine-page"));
    setAccessibleName(QStringLiteral("我的"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(palette);
    // Lets the page take keyboard focus by click or Tab, which it needs for F5 to reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);

    m_statusNotice->setObjectName(QStringLiteral("mine-refresh-notice"));
    m_statusNotice->hide();

    // The cached notice: the message and its retry.
    m_cachedNotice->setObjectName(QStringLiteral("mine-cached-notice"));
    auto *cachedRow = new QHBoxLayout(m_cachedNotice);
    cachedRow->setContentsMargins(0, 0, 0, 0);
    cachedRow->setSpacing(8);
    auto *notice = new MineInlineNotice(QStringLiteral("个人资料暂未同步，当前展示缓存信息"),
                                        QIcon(), QColor(0xB4, 0x53, 0x09));
    cachedRow->addWidget(notice, 1);
    auto *retry = textAction(QStringLiteral("重新加载"), QStringLiteral("mine-cached-retry"));
    // Replaces the sheet from textAction to get the brand colour, so a change to the padding there
    // has to be repeated here.
    retry->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 8px; }")
            .arg(OrvatColors::brand.name()));
    cachedRow->addWidget(retry, 0, Qt::AlignVCenter);
    connect(retry, &QPushButton::clicked, this, [this] { refreshFromUser(); });
    m_cachedNotice->hide();

    m_errorCard->hide();
    connect(m_errorCard, &MineErrorCard::reloadRequested, this, [this] { refreshFromUser(); });
    connect(m_errorCard, &MineErrorCard::signInRequested, this, [this] { signInAgain(); });

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("mine-page-body"));
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(kPadding, 8, kPadding, 24);
    m_column->setSpacing(kSectionGap);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(4);
    actions->addStretch(1);
    QPushButton *edit =
        textAction(QStringLiteral("编辑个人资料"), QStringLiteral("mine-edit-profile-entry"));
    QPushButton *settings =
        textAction(QStringLiteral("设置"), QStringLiteral("mine-settings-entry"));
    connect(edit, &QPushButton::clicked, this, [this] { push(AppRoutes::mineEditProfile); });
    connect(settings, &QPushButton::clicked, this, [this] { push(AppRoutes::mineSettings); });
    actions->addWidget(edit);
    actions->addWidget(settings);
    m_column->addLayout(actions);
    m_column->addWidget(m_statusNotice);
    m_column->addWidget(m_cachedNotice);
    m_column->addWidget(m_errorCard);
    // Stays last in the column. showContent inserts the content before it, and it takes up the
    // height left over on a tall window.
    m_column->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_progress);
    m_progress->hide();
    // The body waits here without a place in the layout until the first rebuild puts it in the
    // scroll area; the stretch below holds that place.
    m_body = body;
    layout->addStretch(1);
}

MinePage::~MinePage() = default;

void MinePage::rebuild()
{
    // Runs once, as m_scroll is set from then on. It must come before the code below, which uses
    // m_scroll without a check.
    if (!m_scroll) {
        // The clock comes from the scope, known once the page is inside it.
        m_scroll = new OrvatPullRefreshArea(read(clockProvider), this);
        m_scroll->setObjectName(QStringLiteral("mine-scroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_body->setAutoFillBackground(false);
        m_scroll->setWidget(m_body);
        QPointer<MinePage> self(this);
        // The callback goes through a QPointer, so a pull that is reported once the page is gone
        // does nothing.
        m_scroll->onRefresh = [self] {
            if (self)
                self->refreshFromUser();
        };
        auto *layout = static_cast<QVBoxLayout *>(this->layout());
        // Relies on the stretch being the last item: the layout holds the progress bar at 0 and
        // the stretch at 1. takeAt hands over ownership, hence the delete. Another item added
        // after the stretch in the constructor would be removed in its place.
        delete layout->takeAt(layout->count() - 1); // the stretch kept for it
        layout->addWidget(m_scroll, 1);
    }
    // The flag limits this report to one for each page object, however often rebuild runs.
    if (!m_viewReported) {
        m_viewReported = true;
        read(primaryPageCacheProvider)->showView(QStringLiteral("mine"));
    }

    const SessionState session = watch(sessionStoreProvider);
    const std::optional<qint64> sessionUserId = numericId(session.userId);
    const bool authenticated = session.isAuthenticated();
    const AsyncValue<MineProfile> async = watch(mineViewModelProvider);
    const MineRefreshStatus status = watch(mineRefreshStatusProvider);
    std::optional<OVUser> cached = watch(ovCurrentUserProvider);

    std::optional<MineProfile> profile;
    // An authenticated session accepts only a profile with its own id: with session user 7, a held
    // profile of user 8 is passed over and the page falls back to the initial content. If the
    // session id is not a number, no profile matches. Without authentication the held profile is
    // taken as it is.
    if (const MineProfile *value = async.valueOrNull()) {
        // After an account switch the holder may still carry the last account's.
        if (!authenticated || std::optional(value->id) == sessionUserId)
            profile = *value;
    }
    // The same rule for the cached user, so that another account's name and picture never stand
    // in. Here two ids that both fail to parse count as equal, and the cached user is kept.
    if (cached && authenticated && numericId(cached->id()) != sessionUserId)
        cached.reset();
    // An error counts only when no profile can be shown. A failed refresh over a usable profile
    // therefore brings up neither the card nor the cached notice.
    const std::exception_ptr loadError =
        !profile && async.hasError() ? async.error() : std::exception_ptr();
    // A usable cached user softens the failure to a notice with a retry. An unauthorized error is
    // left out because retrying cannot help there; it goes to the card, which offers the sign-in.
    const bool showCachedNotice =
        authenticated && cached && loadError && !isUnauthorized(loadError);

    m_progress->setVisible(status.isRefreshing);
    m_scroll->setRefreshing(status.isRefreshing);
    m_statusNotice->setMessage(status.message.value_or(QString()));
    m_statusNotice->setVisible(status.message.has_value());
    m_cachedNotice->setVisible(showCachedNotice);
    // Card and cached notice exclude each other. With no error both are hidden, which also clears
    // them after a reload that worked.
    if (loadError && !showCachedNotice) {
        m_errorCard->setError(mineErrorTitle(loadError), isUnauthorized(loadError));
        m_errorCard->show();
    } else {
        m_errorCard->hide();
    }

    Shown shown;
    if (profile) {
        shown.activeCreator = isActiveCreatorProfile(*profile);
        shown.kind = shown.activeCreator ? MineContentKind::creator : MineContentKind::member;
        shown.profile = profile;
    } else {
        // Before the profile is known the creator state comes from the cached user. It may be out
        // of date, which is why the initial content sends creator routes through a check first.
        shown.activeCreator = cached && cached->isActiveCreator();
        if (cached)
            shown.cached = cached->fields();
    }
    showContent(shown);

    const PrimaryTabRevisions revisions = watch(primaryTabRefreshProvider);
    const qint64 revision = revisions.value(mineTab, 0);
    // The first rebuild only notes the current revision, so opening the page does not start a
    // refresh for an old request. If it notes 3, a later 4 refreshes once and further rebuilds at
    // 4 do nothing. A change back to 0 is noted without a refresh.
    if (!m_tabRevision) {
        m_tabRevision = revision;
    } else if (revision != *m_tabRevision) {
        m_tabRevision = revision;
        if (revision > 0) {
            // The revision is passed along so that the question is about this very request.
            const bool background =
                read(primaryTabRefreshProvider.notifier()).isBackground(mineTab, revision);
            spawn(refreshAsTabAsks(&container(), background), kTag);
        }
    }
}

void MinePage::showContent(const Shown &shown)
{
    // Most provider changes, such as the refresh status, leave this value as it was. Returning
    // early keeps the widgets and their state instead of building them again.
    if (m_shown && *m_shown == shown)
        return;
    m_shown = std::make_unique<Shown>(shown);
    m_kind = shown.kind;
    QWidget *next = nullptr;
    switch (shown.kind) {
    case MineContentKind::member:
        // The profile can be dereferenced because rebuild sets it whenever it picks member or
        // creator; only the initial kind comes without one.
        next = memberContent(*shown.profile);
        break;
    case MineContentKind::creator:
        next = creatorContent(*shown.profile);
        break;
    case MineContentKind::initial:
        next = initialContent(shown.cached ? std::optional(OVUser(*shown.cached)) : std::nullopt,
                              shown.activeCreator);
        break;
    }
    // In place of the previous content, so the scroll position stays.
    const int at = m_column->indexOf(m_errorCard) + 1;
    // The error card is at index 3, after the action row and the two notices, so the content
    // belongs at 4. Removing the old one moves the stretch to 4, and inserting there pushes it
    // back to 5. deleteLater is needed because the change may start from a signal of a widget
    // inside the old content, which must live until its handler returns.
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = next;
    m_column->insertWidget(at, m_content);
}

// Without stats, as in the initial content, the actions are still there and can be opened;
// setStats is simply given nullopt.
QWidget *MinePage::quickActions(const std::optional<MineStats> &stats)
{
    auto *actions = new MineQuickActions;
    actions->setStats(stats);
    connect(actions, &MineQuickActions::openRequested, this,
            [this](const QString &location) { push(location); });
    return actions;
}

// Being an active creator wins: applicationEntry and applicationStatus are then ignored. Otherwise
// the application entry is returned if asked for, or null, which stacked skips. cachedRoute
// matters to the creator centre alone and makes its taps confirm the creator state before a page
// opens.
QWidget *MinePage::dashboard(bool activeCreator, bool applicationEntry,
                             const std::optional<QString> &applicationStatus, bool cachedRoute)
{
    if (activeCreator) {
        auto *centre = new MineCreatorCenter;
        connect(centre, &MineCreatorCenter::openRequested, this,
                [this, cachedRoute](const QString &l) {
                    if (cachedRoute)
                        openCachedCreatorRoute(l);
                    else
                        push(l);
                });
        return centre;
    }
    if (!applicationEntry)
        return nullptr;
    const MineApplicationEntry entry = mineApplicationEntry(applicationStatus);
    auto *section = new MineMenuSection(
        {{entry.title, entry.value, [this] { push(AppRoutes::mineCreatorApplication); }}});
    section->setObjectName(QStringLiteral("mine-creator-application-entry"));
    return section;
}

namespace {

// Null parts are passed over, so a caller can list an optional section in its place. The layout
// makes the new widget the parent of the others, and they are deleted along with it.
QWidget *stacked(const QList<QWidget *> &parts)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (QWidget *part : parts) {
        if (part)
            column->addWidget(part);
    }
    return content;
}

} // namespace

// The handlers keep copies of the id and nickname, since the profile is only a reference here and
// the clicks come later. The application entry is asked for with the status from the profile.
QWidget *MinePage::memberContent(const MineProfile &profile)
{
    auto *header = new MineProfileHeader;
    header->setProfile(profile);
    const QString nickname = profile.nickname;
    connect(header, &MineHeaderSignals::copySorvIdRequested, this,
            [this](const QString &id) { copySorvId(id); });
    connect(header, &MineHeaderSignals::qrRequested, this,
            [this, id = profile.sorvId, nickname] { showQr(id, nickname); });
    QWidget *content = stacked({header, quickActions(profile.stat),
                                dashboard(false, true, profile.creatorApplication.status, false),
                                new CommunityManagementEntry(container()), new CompanionMineEntry});
    content->setObjectName(QStringLiteral("mine-member-content"));
    return content;
}

// Differs from the member content in its header, which can also open the creator homepage, and in
// the creator centre. That one pushes directly, because the loaded profile has just shown the user
// to be an active creator.
QWidget *MinePage::creatorContent(const MineProfile &profile)
{
    auto *header = new MineCreatorHeader;
    header->setProfile(profile);
    const QString nickname = profile.nickname;
    connect(header, &MineHeaderSignals::copySorvIdRequested, this,
            [this](const QString &id) { copySorvId(id); });
    connect(header, &MineHeaderSignals::qrRequested, this,
            [this, id = profile.sorvId, nickname] { showQr(id, nickname); });
    connect(header, &MineCreatorHeader::homepageRequested, this,
            [this] { push(AppRoutes::mineCreatorHomepage); });
    QWidget *content =
        stacked({header, quickActions(profile.stat), dashboard(true, false, std::nullopt, false),
                 new CommunityManagementEntry(container()), new CompanionMineEntry});
    content->setObjectName(QStringLiteral("mine-creator-content"));
    return content;
}

// Stands in until a profile is loaded, and also after a failed load. The application status is not
// known yet, so it goes in as nullopt, and the last true sends creator taps through
// openCachedCreatorRoute.
QWidget *MinePage::initialContent(const std::optional<OVUser> &cached, bool activeCreator)
{
    QWidget *content = stacked({new MineInitialHeader(cached), quickActions(std::nullopt),
                                dashboard(activeCreator, true, std::nullopt, true),
                                new CommunityManagementEntry(container()), new CompanionMineEntry});
    content->setObjectName(QStringLiteral("mine-initial-content"));
    return content;
}

void MinePage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        refreshFromUser();
        event->accept();
        return;
    }
    // Other keys go on to the base class, which keeps the usual key handling working.
    ConsumerWidget::keyPressEvent(event);
}

void MinePage::push(const QString &location)
{
    spawn(pushTo(QPointer<QWidget>(this), location), kTag);
}

void MinePage::copySorvId(const QString &sorvId)
{
    // The namespace has to be written out: inside the class the bare name finds this one-argument
    // method, not the free function that takes a widget as well.
    orvat::copySorvId(this, sorvId);
}

void MinePage::showQr(const QString &sorvId, const QString &nickname)
{
    // Checked before the guard is entered, so an id without a QR code causes no navigation at all.
    if (!sorvQrAvailable(sorvId))
        return;
    spawn(showQrGuarded(QPointer<QWidget>(this), &container(), sorvId, nickname), kTag);
}

// The common path for a pull, F5, the cached notice's retry and the error card's reload. The
// loader captures the container and not the page, so it does not reach into a page that may have
// been closed meanwhile. It ignores the StoredCopies argument and runs the same foreground refresh
// whatever it is given.
void MinePage::refreshFromUser()
{
    ProviderContainer *c = &container();
    std::function<QCoro::Task<>(StoredCopies)> loader = [c](StoredCopies) {
        return refreshInForeground(c);
    };
    spawn(refreshPrimaryPage<void>(*c, std::move(loader)), QStringLiteral("mine.pull_refresh"));
}

QCoro::Task<> MinePage::refreshInForeground(ProviderContainer *container)
{
    // The creator dashboard is invalidated before the wait, so it is marked stale even if the
    // profile refresh then fails. Refreshes asked for by the tab do not do this.
    container->invalidate(managedCreatorDashboardProvider);
    co_await foregroundRefresh(container);
}

QCoro::Task<> MinePage::refreshAsTabAsks(ProviderContainer *container, bool background)
{
    auto refreshing = container->read(mineViewModelProvider.notifier()).refresh(background);
    co_await std::move(refreshing);
}

void MinePage::signInAgain()
{
    spawn(terminateAndSignIn(QPointer<MinePage>(this), &container()), kTag);
}

// The session is ended first and the login page opened after it, so that login does not start with
// the old session still in place. If the page is gone after the wait, the session has been ended
// all the same and only the navigation is left out.
QCoro::Task<> MinePage::terminateAndSignIn(QPointer<MinePage> self, ProviderContainer *container)
{
    auto ending = container->read(sessionTerminationCoordinatorProvider.notifier()).terminate();
    co_await std::move(ending);
    if (!self)
        co_return;
    if (Router *router = Router::of(self))
        router->go(AppRoutes::login);
}

namespace {

// Refreshes first and then decides by the profile read afterwards, not by the cached flag that put
// the creator centre on screen. If the page closed during the refresh, neither a route nor a toast
// follows.
QCoro::Task<std::any> cachedCreatorCheck(QPointer<QWidget> self, ProviderContainer *container,
                                         QString location)
{
    co_await foregroundRefresh(container);
    if (!self)
        co_return std::any();
    const AsyncValue<MineProfile> state = container->read(mineViewModelProvider);
    const MineProfile *value = state.valueOrNull();
    if (value && isActiveCreatorProfile(*value)) {
        // The action already runs inside the guard that checkCachedCreator entered, hence the
        // variant meant for use within it.
        auto pushing = GuardedNavigation::pushWithinGuard(self, location);
        std::any popped = co_await std::move(pushing);
        co_return popped;
    }
    // Separates not being able to tell, after a failed load, from a state without an error that
    // shows no active creator.
    if (state.hasError())
        OrvatToast::show(self, QStringLiteral("暂时无法确认创作者身份，请检查网络后重试"),
                         OrvatToastType::Error);
    else
        OrvatToast::show(self, QStringLiteral("创作者身份尚未生效，已为你刷新账号状态"),
                         OrvatToastType::Warning);
    co_return std::any();
}

} // namespace

// Used just for the creator centre in the initial content; the one built from a loaded profile
// calls push.
void MinePage::openCachedCreatorRoute(const QString &location)
{
    spawn(checkCachedCreator(QPointer<MinePage>(this), &container(), location), kTag);
}

QCoro::Task<> MinePage::checkCachedCreator(QPointer<MinePage> self, ProviderContainer *container,
                                           QString location)
{
    // Inside the guarded navigation: taps while it runs are swallowed.
    const QPointer<QWidget> context(self.data());
    // The refresh belongs to the guarded action, not to a step before it. Otherwise a second tap
    // during the wait could start another check and open the page twice.
    GuardedNavigation::Action action = std::bind(cachedCreatorCheck, context, container, location);
    auto running = GuardedNavigation::runGuardedNavigation(context, std::move(action));
    co_await std::move(running);
}

} // namespace orvat
