/*
 * Supplies the bodies of the collection pages. Posts and followed creators give a PagedCollection
 * their load, key and tile functions and let it run the list, while communities are redrawn from
 * MineCommunitiesState whenever it reports a change. Taps and reloads start coroutines through
 * spawn(); those that return to a body after waiting hold it in a QPointer and test it again. The
 * provider container is kept by reference or raw pointer, so it must outlive the bodies and their
 * running requests.
 */
#include "mine_collection_bodies.h"

#include "app/api/community/community_repository.h"
#include "app/api/creator/creator_repository.h"
#include "app/api/creator/creator_repository_provider.h"
#include "app/api/post/feed_repository.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_secondary_tab_view.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/stores/post/post_interaction_coordinator.h"
#include "app/viewmodels/mine_collection/mine_communities_state.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"
#include "mine_collection_states.h"
#include "mine_collection_tiles.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Given to the interaction coordinator as its way from a loaded page to the posts in it.
QList<FeedPost> postsOf(const CursorPage<FeedPost> &page)
{
    return page.items;
}

// Loads one page of the user's own posts through the interaction coordinator instead of handing
// the repository's answer straight to the list. Without a post type no filter is sent.
QCoro::Task<CursorPage<FeedPost>> fetchMyPosts(ProviderContainer *container,
                                               std::optional<QString> postType,
                                               std::optional<QString> cursor)
{
    // The local shared_ptr keeps the repository alive while the request is suspended, even if the
    // provider lets go of it meanwhile.
    const std::shared_ptr<FeedRepository> repository = container->read(feedRepositoryProvider);
    PostInteractionCoordinator &coordinator =
        container->read(postInteractionCoordinatorProvider.notifier());
    QCoro::Task<CursorPage<FeedPost>> fetch =
        repository->fetchMyPosts(std::move(cursor), std::move(postType));
    co_return co_await coordinator.load(std::move(fetch), postsOf);
}

QCoro::Task<CursorPage<CreatorSummary>> fetchFollowed(ProviderContainer *container,
                                                      std::optional<QString> cursor)
{
    const std::shared_ptr<CreatorRepository> repository =
        container->read(creatorRepositoryProvider);
    co_return co_await repository->fetchFollowedCreators(std::move(cursor));
}

QCoro::Task<CursorPage<CommunitySummary>> fetchMine(ProviderContainer *container, QString role,
                                                    std::optional<QString> cursor)
{
    const std::shared_ptr<CommunityRepository> repository =
        container->read(communityRepositoryProvider);
    co_return co_await repository->fetchMyCommunities(std::move(role), std::move(cursor));
}

// Takes copies, since the caller's references may be gone by the time the coroutine resumes.
QCoro::Task<> pushTo(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, std::move(location));
}

// Serves the creator and community bodies. Inside MinePostsBody the member open() hides this
// function.
void open(QWidget *context, const QString &location)
{
    spawn(pushTo(QPointer<QWidget>(context), location), QStringLiteral("mine_collection.open"));
}

// The pointer form of any_cast gives null for an empty answer or another type instead of throwing,
// so only a bool that is true counts.
bool answeredTrue(const std::any &answer)
{
    const bool *value = std::any_cast<bool>(&answer);
    return value && *value;
}

} // namespace

// Posts

const std::array<QString, 4> &MinePostsBody::tabLabels()
{
    // The order is shared with tabPostType() and the slots of m_lists: index 2 is "创作" here,
    // "creator" there and the third list. Change them together.
    static const std::array<QString, 4> labels{QStringLiteral("全部"), QStringLiteral("日常"),
                                               QStringLiteral("创作"), QStringLiteral("社区")};
    return labels;
}

std::optional<QString> MinePostsBody::tabPostType(int index)
{
    // Index 0 and any index outside 1 to 3 give no type, which means no filter.
    switch (index) {
    case 1:
        return QStringLiteral("personal");
    case 2:
        return QStringLiteral("creator");
    case 3:
        return QStringLiteral("community");
    default:
        return std::nullopt;
    }
}

MinePostsBody::MinePostsBody(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("mine-posts-body"));
    QStringList labels;
    for (const QString &label : tabLabels())
        labels << label;
    // The tab view obtains its lists through makeList(), whose index must stay within the four
    // slots of m_lists.
    m_tabs = new OrvatSecondaryTabView(
        labels, [this](int index) { return makeList(index); }, 0, nullptr, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
}

int MinePostsBody::currentIndex() const
{
    return m_tabs->currentIndex();
}

// Builds the list of one tab and records it in m_lists, where refresh() and openPost() find it.
QWidget *MinePostsBody::makeList(int index)
{
    ProviderContainer *c = &m_container;
    const std::optional<QString> postType = tabPostType(index);

    PagedCollectionOptions options;
    options.objectName = QStringLiteral("mine-posts-") + QString::number(index);
    options.glyph = QStringLiteral("文");
    options.emptyTitle = QStringLiteral("还没有发布内容");
    options.emptyMessage = QStringLiteral("发布内容后，这里会沉淀你的日常、创作和社区动态。");
    options.tabbed = true;

    PagedCollectionSources<FeedPost> sources;
    // The filter is captured by value, so each tab goes on asking for its own type on later pages
    // and reloads.
    sources.load = [c, postType](std::optional<QString> cursor) {
        return fetchMyPosts(c, postType, std::move(cursor));
    };
    // Identity rests on the id alone, so a post whose text or counts have changed keeps its key.
    sources.key = [](const FeedPost &post) { return QString::number(post.id); };

    PagedCollectionItemTiles<FeedPost> tiles;
    // Creating and binding are separate steps, so a card may show different posts over time. The
    // tap handler therefore reads card->post() when it fires rather than capturing a post here.
    tiles.create = [this](QWidget *parent) -> QWidget * {
        auto *card = new MinePostCard(parent);
        // A card that changes height after layout makes its row measure again. The cast leaves the
        // connection out when the parent is not a row.
        if (auto *row = qobject_cast<PagedCollectionRowWidget *>(parent))
            connect(card, &MinePostCard::contentHeightChanged, row,
                    &PagedCollectionRowWidget::remeasure);
        connect(card, &MinePostCard::tapped, this, [this, card] { open(card->post()); });
        return card;
    };
    // The cast relies on create() above returning nothing but MinePostCard. The clock is read at
    // each bind, so a card bound later gets a later time.
    tiles.bind = [c](QWidget *tile, const FeedPost &post) {
        const QDateTime now = c->read(clockProvider)->nowUtc();
        static_cast<MinePostCard *>(tile)->bind(post, now);
    };
    // A blank title falls back to the preview: "  " gives the preview, while " Hi " gives "Hi".
    tiles.text = [](const FeedPost &post) {
        return post.title.trimmed().isEmpty() ? post.contentPreview : post.title.trimmed();
    };
    auto *list =
        new PagedCollection<FeedPost>(m_container, options, std::move(sources), std::move(tiles));
    // The slot is a QPointer, so it becomes null by itself if the list is destroyed.
    m_lists[size_t(index)] = list;
    return list;
}

void MinePostsBody::refresh()
{
    // The slot is null for a tab whose list has not been made, and then nothing happens.
    if (PagedCollection<FeedPost> *shown = list(currentIndex()))
        shown->refresh();
}

void MinePostsBody::open(const FeedPost &post)
{
    // The tab index is taken at the tap, so switching tabs later cannot redirect the removal to
    // another list.
    spawn(openPost(QPointer<MinePostsBody>(this), currentIndex(), post),
          QStringLiteral("mine_collection.open_post"));
}

// Opens a post and waits for its page to answer. The post is a copy because the card it came from
// may be rebound or deleted while that page is open.
QCoro::Task<> MinePostsBody::openPost(QPointer<MinePostsBody> self, int index, FeedPost post)
{
    if (!self)
        co_return;
    // The list has its own QPointer, since it could go away separately from the body during the
    // wait.
    QPointer<PagedCollection<FeedPost>> list = self->m_lists[size_t(index)];
    const QPointer<QWidget> context(self.data());
    const QString location = AppRoutes::postDetailPath(post.id);
    const std::any answer = co_await GuardedNavigation::pushGuarded(context, location);
    // Only a page that says the post is gone takes it off the list.
    if (self && list && answeredTrue(answer))
        list->remove(post);
}

// Followed creators

MineCreatorsBody::MineCreatorsBody(ProviderContainer &container, QString glyph, QString emptyTitle,
                                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(this, [this] { update(); })
    , m_glyph(std::move(glyph))
    , m_emptyTitle(std::move(emptyTitle))
{
    setObjectName(QStringLiteral("mine-creators-body"));
    m_watcher.useContainer(container);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Comes after the layout is installed, because update() leads to startList(), which adds the
    // list to layout().
    m_watcher.updateNow();
}

void MineCreatorsBody::update()
{
    // Any follow change, here or elsewhere, makes a fresh list.
    const CreatorFollowCoordinatorState state = m_watcher.watch(creatorFollowCoordinatorProvider);
    // On the first run nothing is stored, so a list is built. Later runs with an equal state stop
    // here, which keeps the current list and its scroll position.
    if (m_followState && *m_followState == state)
        return;
    m_followState = state;
    startList();
}

// Builds a new list and retires the old one, instead of patching rows in place. Requests in flight
// are unaffected, as their ids are kept in m_busy on the body.
void MineCreatorsBody::startList()
{
    ProviderContainer *c = &m_container;
    PagedCollectionOptions options;
    options.objectName = QStringLiteral("mine-followed-creators");
    options.glyph = m_glyph;
    options.emptyTitle = m_emptyTitle;
    options.emptyMessage = QStringLiteral("关注 UP 主后，可以在这里快速回到 TA 的主页。");
    options.flat = true;

    PagedCollectionSources<CreatorSummary> sources;
    sources.load = [c](std::optional<QString> cursor) {
        return fetchFollowed(c, std::move(cursor));
    };
    sources.key = [](const CreatorSummary &creator) { return QString::number(creator.id); };

    PagedCollectionItemTiles<CreatorSummary> tiles;
    tiles.create = [this](QWidget *parent) -> QWidget * {
        auto *tile = new MineCreatorTile(parent);
        connect(tile, &MineCreatorTile::unfollowRequested, this, &MineCreatorsBody::unfollow);
        // The creator is read at the click, since the tile may have been bound to another one
        // since its creation.
        connect(tile, &QAbstractButton::clicked, this,
                [this, tile] { open(this, AppRoutes::creatorDetailPath(tile->creator().id)); });
        return tile;
    };
    const QPointer<MineCreatorsBody> self(this);
    // The busy look comes from m_busy, not from the tile, so a tile made by a fresh list still
    // shows an unfollow that is running. If the body is gone, the tile is bound as idle.
    tiles.bind = [self](QWidget *tile, const CreatorSummary &creator) {
        static_cast<MineCreatorTile *>(tile)->bind(creator,
                                                   self && self->isUnfollowing(creator.id));
    };
    tiles.text = [](const CreatorSummary &creator) { return creator.displayName; };

    auto *list = new PagedCollection<CreatorSummary>(m_container, options, std::move(sources),
                                                     std::move(tiles), this);
    // The old list is deleted later, from the event loop, so a call still running inside it can
    // finish. Once m_list is repointed, removals and showIdle() reach the new list only.
    if (m_list)
        m_list->deleteLater();
    m_list = list;
    layout()->addWidget(list);
}

// Only rows that have widgets are searched. A creator without a tile needs nothing, because a
// later bind reads m_busy, which the caller has already cleared.
void MineCreatorsBody::showIdle(qint64 creatorId)
{
    if (!m_list)
        return;
    for (PagedCollectionRowWidget *row : m_list->rowWidgets()) {
        // The tile's current creator is compared, as it may have changed since the press; a row
        // without a creator tile is skipped.
        auto *tile = qobject_cast<MineCreatorTile *>(row->tile());
        if (tile && tile->creator().id == creatorId)
            tile->setBusy(false);
    }
}

// Allows one running request per creator: a second press on the same one is ignored, while
// different creators can be unfollowed side by side.
void MineCreatorsBody::unfollow(const CreatorSummary &creator)
{
    if (m_busy.contains(creator.id))
        return;
    // The id is entered before the coroutine starts, since that may run straight through to the
    // removal of the id.
    m_busy.insert(creator.id);
    spawn(runUnfollow(QPointer<MineCreatorsBody>(this), &m_container, creator),
          QStringLiteral("mine_collection.unfollow"));
}

// Is static and gets the container separately, so that it can finish and publish its result after
// the body has been destroyed.
QCoro::Task<> MineCreatorsBody::runUnfollow(QPointer<MineCreatorsBody> self,
                                            ProviderContainer *container, CreatorSummary creator)
{
    // Read before the wait, so the published event carries the session that asked, even if the
    // account changes before the answer arrives.
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    const std::shared_ptr<CreatorRepository> repository =
        container->read(creatorRepositoryProvider);
    std::optional<CreatorFollowMutationResult> answer;
    try {
        answer = co_await repository->setFollowing(creator, false);
    } catch (...) {
        // No answer is the failure: the toast below says so.
    }
    if (self) {
        // Released on success and failure alike and before showIdle(); an id left behind would
        // block further presses for that creator.
        self->m_busy.remove(creator.id);
        if (!answer) {
            OrvatToast::show(self, QStringLiteral("取消关注失败，请稍后重试"),
                             OrvatToastType::Error);
            self->showIdle(creator.id);
            co_return;
        }
        // The row goes at once, without waiting for the refresh that the published change may
        // bring.
        if (self->m_list)
            self->m_list->remove(creator);
    }
    // Reached with or without the body. A success is published either way, and if that changes the
    // coordinator's state, a living body replaces its list through update(). A failure that found
    // no body ends here silently.
    if (!answer)
        co_return;
    // The count is left out while the service's projection lags behind.
    const std::optional<qint64> followers =
        answer->projectionPending ? std::nullopt : std::optional(answer->followerCount);
    (void)container->read(creatorFollowCoordinatorProvider.notifier())
        .publish(creator.id, identity, answer->isFollowing, followers);
}

// Communities

MineCommunitiesBody::MineCommunitiesBody(ProviderContainer &container, QString glyph,
                                         QString emptyTitle, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_stack(new QStackedWidget(this))
    , m_loading(new MineCollectionLoadingState(m_stack))
    , m_error(new MineCollectionErrorState(QStringLiteral("社区暂时加载失败"), m_stack))
    , m_empty(new MineCollectionEmptyState(glyph, m_stack))
    , m_scroll(new QScrollArea(m_stack))
{
    setObjectName(QStringLiteral("mine-communities-body"));
    ProviderContainer *c = &container;
    // The loader captures the container and not the body, so a running fetch does not depend on
    // this widget.
    m_state = new MineCommunitiesState(
        [c](QString role, std::optional<QString> cursor) {
            return fetchMine(c, std::move(role), std::move(cursor));
        },
        this);
    m_empty->setTexts(emptyTitle, QStringLiteral("加入社区或认证 UP 主创建社区后，会出现在这里。"));
    m_scroll->setObjectName(QStringLiteral("mine-communities-list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The first widget added is the one a QStackedWidget shows, which matches m_shown starting as
    // loading.
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_scroll);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    connect(m_error, &MineCollectionErrorState::retryRequested, this, &MineCommunitiesBody::reload);
    connect(m_state, &MineCommunitiesState::changed, this, &MineCommunitiesBody::update);
    connect(m_state, &MineCommunitiesState::loadMoreFailed, this,
            [this] { showLoadMoreFailure(this); });
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Scrolling moves the value; a resize or new content changes the range. Both can bring the end
    // near, so both lead to the check.
    connect(bar, &QScrollBar::valueChanged, this, &MineCommunitiesBody::checkLoadMore);
    connect(bar, &QScrollBar::rangeChanged, this, &MineCommunitiesBody::checkLoadMore);
    // Starts only after the signals are connected, so that a change reported early is not missed.
    reload();
}

void MineCommunitiesBody::reload()
{
    spawn(m_state->reload(), QStringLiteral("mine_collection.communities"));
}

// F5 stops here. Other keys go to the base class, which lets them travel on to the parent.
void MineCommunitiesBody::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MineCommunitiesBody::checkLoadMore()
{
    // The scroll area can still report range changes while another page of the stack is in front;
    // those must not load anything.
    if (m_shown != Shown::list)
        return;
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // Loads when fewer than 280 pixels remain below: with a maximum of 1000, a value of 720 leaves
    // 280 and does nothing, while 721 leaves 279 and loads.
    if (std::max(0, bar->maximum() - bar->value()) < 280)
        spawn(m_state->loadMore(), QStringLiteral("mine_collection.communities_more"));
}

// Picks the page of the stack from the state, in the order loading, error, empty, list. The first
// three return early and leave the previous list content in the scroll area, hidden.
void MineCommunitiesBody::update()
{
    const QList<CommunitySummary> created = m_state->created();
    const QList<CommunitySummary> joined = m_state->joinedShown();
    if (m_state->isLoading()) {
        m_shown = Shown::loading;
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    // An error takes the whole page only if both lists are empty. With two created communities and
    // a failed request, those two stay on screen.
    if (m_state->hasError() && m_state->created().isEmpty() && m_state->joined().isEmpty()) {
        m_shown = Shown::error;
        m_stack->setCurrentWidget(m_error);
        return;
    }
    if (created.isEmpty() && joined.isEmpty()) {
        m_shown = Shown::empty;
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    // The content is rebuilt from scratch on each change, so the position is saved here and put
    // back at the end.
    const int scroll = m_scroll->verticalScrollBar()->value();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("mine-communities-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(10);
    // Adds nothing for an empty list, not even its heading. Capturing by reference is fine for the
    // lambda itself, as it is only called within this function.
    const auto section = [&](const QString &label, const QList<CommunitySummary> &communities,
                             const QString &badge) {
        if (communities.isEmpty())
            return;
        column->addWidget(new MineSectionLabel(label, content));
        for (const CommunitySummary &community : communities) {
            auto *tile = new MineCommunityTile(content);
            tile->bind(community, badge);
            // Asks with width 0, so this fits only as long as a tile's height does not depend on
            // its width.
            tile->setFixedHeight(tile->heightForWidth(0));
            // The click handler outlives the lists local to this function, so it takes a copy of
            // the id, not a reference to the community.
            const qint64 id = community.id;
            connect(tile, &QAbstractButton::clicked, this,
                    [this, id] { open(this, AppRoutes::communityDetailPath(id)); });
            column->addWidget(tile);
        }
    };
    section(QStringLiteral("我创建的"), created, QStringLiteral("我创建的"));
    section(QStringLiteral("我加入的"), joined, QStringLiteral("已加入"));
    // The footer exists only while more can be loaded. Its loading look is set at build time and
    // changes with the next rebuild.
    if (m_state->hasMore()) {
        auto *footer = new MineCollectionFooter(content);
        footer->setFixedHeight(56);
        footer->setLoading(m_state->isLoadingMore());
        connect(footer, &MineCollectionFooter::loadMoreRequested, this, [this] {
            spawn(m_state->loadMore(), QStringLiteral("mine_collection.communities_more"));
        });
        column->addWidget(footer);
    }
    column->addStretch(1);
    m_scroll->setWidget(content); // deletes the previous content
    // Repointed together with the swap, because content() must not hand out the widget just
    // deleted.
    m_content = content;
    m_shown = Shown::list;
    m_stack->setCurrentWidget(m_scroll);
    // setValue() limits the value to the current range: a saved 900 with a maximum of 600 becomes
    // 600.
    m_scroll->verticalScrollBar()->setValue(scroll);
}

// Placeholder

MinePlaceholderBody::MinePlaceholderBody(QString glyph, QString emptyTitle, QWidget *parent)
    : QWidget(parent)
    , m_empty(new MineCollectionEmptyState(glyph, this))
{
    setObjectName(QStringLiteral("mine-placeholder-body"));
    m_empty->setTopShare(14);
    // The title varies with the collection, while the message is the same for each one shown this
    // way.
    m_empty->setTexts(emptyTitle,
                      QStringLiteral("该内容没有独立列表接口，暂不展示不真实的占位数据。"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_empty);
}

} // namespace orvat
