/*
 * Builds the page that puts a creator's posts and comments side by side as two tabs under one
 * shared community filter. The tabs keep their own state; this page listens to both and redraws
 * the community row when either changes. A tap on that row opens the picker, and the chosen
 * community is then loaded into both tabs, so they stay on the same filter. Picking is blocked
 * while either tab is processing.
 */
#include "creator_content_management_page.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/session/session_store.h"
#include "creator_comments_page.h"
#include "creator_community_picker.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("creator_content.management");

// Goes back one page, or to the "mine" route when there is nothing to pop, as when this page is
// the first one on the stack. A page that is already gone or has no router ends it quietly.
QCoro::Task<> leave(QPointer<QWidget> page)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    if (router->canPop()) {
        auto popping = router->pop();
        co_await std::move(popping);
    } else {
        router->go(AppRoutes::mine);
    }
}

// Takes the task by value, so the coroutine owns it until it has finished.
QCoro::Task<> awaitLoad(QCoro::Task<> load)
{
    co_await std::move(load);
}

} // namespace

CreatorContentManagementPage::CreatorContentManagementPage(ProviderContainer &container,
                                                           std::optional<qint64> creatorId,
                                                           std::optional<QString> creatorName,
                                                           ManagedContentKind initialTab,
                                                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_creatorId(creatorId)
{
    setObjectName(QStringLiteral("creator_content_management_page"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#creator_content_management_page { background: %1; }")
                      .arg(OrvatColors::pageBackground.name()));

    m_appBar = new OrvatSecondaryAppBar(QStringLiteral("内容管理"), this);
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this,
            [this] { spawn(leave(this), kTag); });

    m_scope = new OrvatLabel(scopeText(creatorId, creatorName), this);
    m_scope->setObjectName(QStringLiteral("creator-content-scope"));
    m_scope->setWordWrap(true);
    m_scope->setFont(OrvatTextStyles::bodySmall.font());
    m_scope->setContentsMargins(16, 10, 16, 6);

    MineSettingRowOptions options;
    options.value = QStringLiteral("全部社区");
    options.onTap = [this] { pickCommunity(); };
    m_communityRow = new MineSettingRow(QStringLiteral("社区"), options, this);
    m_communityRow->setObjectName(QStringLiteral("creator-content-community"));

    // Index 0 is posts and 1 is comments here, in the order of addWidget below and in
    // setCurrentIndex. The three have to change together.
    m_tabBar = new OrvatSecondaryTabBar({QStringLiteral("帖子"), QStringLiteral("评论")},
                                        initialTab == ManagedContentKind::post ? 0 : 1, nullptr,
                                        OrvatTabBarLayout::Expanded, this);
    m_tabBar->setObjectName(QStringLiteral("creator-content-tabs"));
    m_tabs = new QStackedWidget(this);
    // A missing creator id becomes key 0. The tabs and the two listeners below use the same key,
    // since refresh reads the state from the tabs when a listener fires.
    const qint64 key = creatorId.value_or(0);
    m_posts = new CreatorCommentsPage(container, ManagedContentKind::post, key, m_tabs);
    m_comments = new CreatorCommentsPage(container, ManagedContentKind::comment, key, m_tabs);
    m_tabs->addWidget(m_posts);
    m_tabs->addWidget(m_comments);
    m_tabs->setCurrentIndex(initialTab == ManagedContentKind::post ? 0 : 1);
    connect(m_tabBar, &OrvatSecondaryTabBar::tabSelected, this, [this](int index) {
        m_tabBar->setSelectedIndex(index);
        m_tabs->setCurrentIndex(index);
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_appBar);
    column->addWidget(m_scope);
    column->addWidget(m_communityRow);
    column->addWidget(m_tabBar);
    column->addWidget(m_tabs, 1);

    // The listeners hold a QPointer instead of this, so a state change that arrives after the page
    // is destroyed does nothing.
    QPointer<CreatorContentManagementPage> self(this);
    const auto follow = [self](const CreatorCommentsState &) {
        if (self)
            self->refresh();
    };
    m_postsState = m_container.listen(creatorManagedPostsProvider(key), follow);
    m_commentsState = m_container.listen(creatorCommentsProvider(key), follow);
    // Fills the community row once at the start, without waiting for a state change.
    refresh();
}

CreatorContentManagementPage::~CreatorContentManagementPage() = default;

// No id means the user's own communities, whatever name was passed. With an id, a name of "  Li "
// is shown as "Li", while a missing or blank name gives the general wording.
QString CreatorContentManagementPage::scopeText(std::optional<qint64> creatorId,
                                                const std::optional<QString> &creatorName)
{
    if (!creatorId)
        return QStringLiteral("管理范围：我的自建社区");
    const QString name = creatorName && !creatorName->trimmed().isEmpty()
                             ? creatorName->trimmed()
                             : QStringLiteral("受托创作者");
    return QStringLiteral("管理范围：") + name + QStringLiteral("的自建社区");
}

CreatorCommentsPage *CreatorContentManagementPage::tab(ManagedContentKind kind) const
{
    return kind == ManagedContentKind::post ? m_posts : m_comments;
}

int CreatorContentManagementPage::currentTab() const
{
    return m_tabs->currentIndex();
}

void CreatorContentManagementPage::refresh()
{
    const CreatorCommentsState &posts = m_posts->state();
    const CreatorCommentsState &comments = m_comments->state();
    // Reading the posts tab is enough, because applyCommunity sends the same community to both
    // tabs.
    const std::optional<ManagedCommunity> &community = posts.community;
    m_communityRow->setValue(community ? community->name : QStringLiteral("全部社区"));
    m_communityRow->setTapEnabled(!posts.processing && !comments.processing);
}

void CreatorContentManagementPage::pickCommunity()
{
    // Repeats the condition that disables the row, so a call that arrives before the row is
    // updated is refused as well.
    if (m_posts->state().processing || m_comments->state().processing)
        return;
    spawn(runPick(this), kTag);
}

// The entry for all communities is passed on as an empty community, not as one with id 0.
// changeFilter is set in both cases. The two loads are spawned separately, so neither tab waits
// for the other.
void CreatorContentManagementPage::applyCommunity(const ManagedCommunity &community)
{
    CreatorCommentsLoad load;
    load.changeFilter = true;
    if (!community.isAll())
        load.community = community;
    spawn(awaitLoad(m_posts->viewModel().load(load)), kTag);
    spawn(awaitLoad(m_comments->viewModel().load(load)), kTag);
}

// pickCommunity calls this with a live page, so self can be used unchecked until the dialog is
// awaited.
QCoro::Task<> CreatorContentManagementPage::runPick(QPointer<CreatorContentManagementPage> self)
{
    // Noted before the dialog opens, so that a change of session while it is showing can be
    // noticed afterwards.
    const SessionIdentity noted = self->m_container.read(sessionIdentityProvider);
    QCoro::Task<std::optional<ManagedCommunity>> picking =
        showCreatorCommunityPicker(self, self->m_creatorId, self->m_posts->state().community);
    const std::optional<ManagedCommunity> chosen = co_await std::move(picking);
    // self is tested before the container is read through it. A choice made under one session
    // identity is dropped if another is current by now.
    if (!chosen || !self || self->m_container.read(sessionIdentityProvider) != noted)
        co_return;
    self->applyCommunity(*chosen);
}

} // namespace orvat
