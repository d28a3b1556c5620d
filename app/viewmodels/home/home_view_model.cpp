/*
 * Builds and keeps one session's home tab. A start shows the account's cached content if there is
 * any, else it fetches "recommend" and then the remembered category. Refreshes and category loads
 * run as coroutines that put their result on screen only while the session and the token or
 * selection generation they began with still hold. Follow changes go to the shown content and to
 * the stored categories together, and follow events are kept by creator so that content requested
 * before an event can be patched when it arrives. Progress and failure notices go to the separate
 * refresh status notifier.
 */
#include "home_view_model.h"

#include "app/api/home/home_content_cache_store.h"
#include "app/api/home/home_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/home/home_post_interactions.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/stores/post/post_interaction_coordinator.h"
#include "framework/async/spawn.h"
#include "home_refresh_status.h"
#include "home_viewer_creator_id.h"

#include <algorithm>
#include <chrono>

namespace orvat {

namespace {

const QString &recommendKey()
{
    static const QString key = QStringLiteral("recommend");
    return key;
}

// selectCategory() writes under this key and runBuild() reads it back.
const QString &rememberedCategoryKey()
{
    static const QString key = QStringLiteral("selection.home");
    return key;
}

QString refreshFailedText()
{
    return QStringLiteral("刷新失败，当前展示上次内容");
}

QString categoryFailedText()
{
    return QStringLiteral("分类加载失败，暂时保留上次内容，请下拉刷新重试");
}

// Keeps a derived count in range: an unfollow at 0 stays at 0 instead of giving -1, and a follow
// at the maximum stays there.
qint64 clampedCount(qint64 count)
{
    return std::clamp<qint64>(count, 0, kMaxDerivedFollowerCount);
}

// Only a request that never reached the service is worth repeating at once.
bool isConnectionFailure(std::exception_ptr failure)
{
    try {
        // An exception_ptr shows its type only when rethrown. A failure that is not an
        // ApiException counts as not worth repeating.
        std::rethrow_exception(std::move(failure));
    } catch (const ApiException &error) {
        return error.type() == ApiExceptionType::connection ||
               error.type() == ApiExceptionType::timeout;
    } catch (...) {
        return false;
    }
}

// The pointer leads into `content`, so it is valid only while that content lives and its list is
// unchanged.
const HomeCreator *findCreator(const HomeContent &content, qint64 creatorId)
{
    for (const HomeCreator &creator : content.featuredCreators) {
        if (creator.id == creatorId)
            return &creator;
    }
    return nullptr;
}

const HomePost *findPostOfCreator(const HomeContent &content, qint64 creatorId)
{
    for (const HomePost &post : content.newCreatorPosts) {
        if (post.creatorId == creatorId)
            return &post;
    }
    return nullptr;
}

// The count an event leaves on `content`: its own, else derived from the
// featured creator's (unchanged when the flag already agrees).
std::optional<qint64> countAfter(const CreatorFollowEvent &event, const HomeContent &content)
{
    if (event.followerCount)
        return event.followerCount;
    const HomeCreator *creator = findCreator(content, event.creatorId);
    if (!creator)
        return std::nullopt;
    // The flag decides whether to count. A creator at 10 and not followed becomes 11 on a follow
    // event; once the flag is set, the same event finds it agreeing and keeps 11.
    if (creator->isFollowing == event.isFollowing)
        return creator->followerCount;
    return clampedCount(creator->followerCount + (event.isFollowing ? 1 : -1));
}

// Sets the flag on the featured creator and on the creator's posts, so both lists agree. Without a
// count the featured creator keeps the old number.
HomeContent withFollow(HomeContent content, qint64 creatorId, bool following,
                       std::optional<qint64> count)
{
    for (HomeCreator &creator : content.featuredCreators) {
        if (creator.id != creatorId)
            continue;
        creator.isFollowing = following;
        if (count)
            creator.followerCount = *count;
    }
    for (HomePost &post : content.newCreatorPosts) {
        if (post.creatorId == creatorId)
            post.isFollowing = following;
    }
    return content;
}

QList<FeedPost> interactionPostsOf(const HomeContent &content)
{
    QList<FeedPost> posts;
    posts.reserve(content.newCreatorPosts.size());
    for (const HomePost &post : content.newCreatorPosts)
        posts.append(interactionPost(post));
    return posts;
}

// A failed read counts as no cache, so the start goes on to the network instead of failing.
QCoro::Task<std::optional<HomeContent>> readCache(std::shared_ptr<HomeContentCacheStore> store,
                                                  QString accountId)
{
    try {
        co_return co_await store->read(accountId);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> writeCacheQuietly(std::shared_ptr<HomeContentCacheStore> store, QString accountId,
                                HomeContent content)
{
    try {
        co_await store->write(accountId, std::move(content));
    } catch (...) {
        // The cache only speeds the next start; the content is already shown.
    }
}

// An already finished task for the early exits of refresh(), which is a plain function and has to
// return one.
QCoro::Task<> nothing()
{
    co_return;
}

// Logs how long the start took, however it ends.
class StartupTiming
{
public:
    StartupTiming(std::shared_ptr<Clock> clock, Logger logger)
        : m_clock(std::move(clock))
        , m_logger(std::move(logger))
        , m_started(m_clock->monotonic())
    {}
    ~StartupTiming()
    {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_clock->monotonic() - m_started);
        m_logger.log(QStringLiteral("orvat.startup"),
                     QStringLiteral("home_initial_state elapsed_ms=%1").arg(elapsed.count()));
    }
    // A copy would log the same start a second time from its own destructor.
    StartupTiming(const StartupTiming &) = delete;
    StartupTiming &operator=(const StartupTiming &) = delete;

private:
    // Members are initialised in declaration order, so the clock must stay declared before
    // m_started, which is read from it.
    std::shared_ptr<Clock> m_clock;
    Logger m_logger;
    std::chrono::nanoseconds m_started;
};

} // namespace

HomeViewModel::HomeViewModel(HomeSessionKey key)
    : m_key(std::move(key))
{}

QCoro::Task<HomeViewState> HomeViewModel::build()
{
    // A rebuild of the same object keeps the repository it already has.
    if (!m_repository)
        m_repository = ref().read(homeRepositoryProvider);
    m_followOverrides.clear();
    m_categoryContents.clear();
    m_categoryLoads.clear();
    m_refreshLoad = SharedTask<HomeViewState>();
    // A category load left over from an earlier build no longer matches this number and cannot
    // take over the screen.
    ++m_selectionGeneration;

    ref().listen(
        creatorFollowCoordinatorProvider,
        [this](const CreatorFollowCoordinatorState *, const CreatorFollowCoordinatorState &next) {
            if (next.event)
                onFollowEvent(*next.event);
        });
    m_token = std::make_shared<const OperationToken>();
    // The flag belongs to this one build. The coroutine shares it and can tell that its build is
    // over even when a newer build has set a new token.
    auto disposed = std::make_shared<bool>(false);
    ref().onDispose([this, disposed] {
        *disposed = true;
        m_token.reset();
    });
    return runBuild(this, ref(), std::move(disposed));
}

// Runs the start in steps and asks two questions after the awaits. If the build was disposed or
// the session has ended, it returns what it has and writes nothing to the cache or the status. If
// a refresh has replaced the token, it hands over to that refresh's load, so that older content
// does not become the result of the build.
QCoro::Task<HomeViewState> HomeViewModel::runBuild(HomeViewModel *self, Ref build,
                                                   std::shared_ptr<bool> disposed)
{
    // Both marks are taken before the first await; a refresh or follow event that comes in during
    // the start is recognised by comparing with them.
    const Token token = self->m_token;
    const qint64 baseline = self->followSequence();
    const StartupTiming timing(build.read(clockProvider), build.read(loggerProvider));

    const std::optional<QString> accountId = self->cacheAccountId();
    std::optional<HomeContent> cached;
    if (accountId) {
        auto reading = readCache(build.read(homeContentCacheStoreProvider), *accountId);
        cached = co_await std::move(reading);
    }
    // The flag is tested first, so a disposed build does not reach into `self`.
    if (*disposed || !self->isCurrentSession())
        co_return HomeViewState{cached.value_or(HomeContent::empty()), 0, 0};
    // The validity check matters because selectCategory() also replaces the token, but without
    // starting a refresh load.
    if (self->m_token != token && self->m_refreshLoad.isValid())
        co_return co_await self->m_refreshLoad;
    // A start with a cache ends here without a request; only follow events newer than the baseline
    // are laid over the stored content.
    if (cached)
        co_return HomeViewState{self->withFollowsSince(*cached, baseline), 0, 0};

    std::optional<HomeContent> recommend;
    std::optional<Json> remembered;
    std::exception_ptr failure;
    try {
        auto fetching = fetchInitialHome(self);
        recommend = co_await std::move(fetching);
        if (!*disposed && !self->isDisposed()) {
            const std::shared_ptr<PrimaryPageCache> display =
                self->ref().read(primaryPageCacheProvider);
            auto reading = display->read(rememberedCategoryKey());
            remembered = co_await std::move(reading);
        }
    } catch (...) {
        // The failure is carried out of the handler because co_await is not allowed inside a catch
        // block, and the code below may have to await a refresh.
        failure = std::current_exception();
    }
    if (failure) {
        if (*disposed || !self->isCurrentSession())
            std::rethrow_exception(failure);
        if (self->m_token != token && self->m_refreshLoad.isValid())
            co_return co_await self->m_refreshLoad;
        HomeRefreshStatusController &status =
            self->ref().read(homeRefreshStatusProvider.notifier());
        // A failed start has to end a refresh indicator that is still on, or it would keep showing
        // beside the error.
        if (status.state().isRefreshing)
            status.finish();
        std::rethrow_exception(failure);
    }
    if (*disposed || !self->isCurrentSession())
        co_return HomeViewState{*recommend, 0, 0};

    HomeContent content = *recommend;
    int categoryIndex = 0;
    if (remembered && remembered->is_string()) {
        const QString rememberedKey = QString::fromStdString(remembered->get<std::string>());
        qsizetype found = -1;
        for (qsizetype i = 0; i < recommend->categories.size(); ++i) {
            if (recommend->categories.at(i).key == rememberedKey) {
                found = i;
                break;
            }
        }
        // Position 0 is treated as the "recommend" content already in hand, and -1 means the
        // remembered key is not in the list; both do without a second fetch.
        if (found > 0) {
            std::optional<HomeContent> chosen;
            try {
                auto fetching = fetchHome(self, rememberedKey);
                chosen = co_await std::move(fetching);
            } catch (...) {
                // The remembered category is a nicety: "recommend" stands.
            }
            if (chosen && !*disposed && self->isCurrentSession()) {
                content = *chosen;
                // The index was found in recommend->categories, so that list must stay in the
                // content for the index to select the right tab.
                content.categories = recommend->categories;
                content.banners = recommend->banners;
                categoryIndex = static_cast<int>(found);
            }
        }
    }
    if (*disposed || !self->isCurrentSession())
        co_return HomeViewState{content, 0, 0};
    if (self->m_token != token && self->m_refreshLoad.isValid())
        co_return co_await self->m_refreshLoad;

    // The server may have built its answer before a follow that happened during the fetches, so
    // newer events are laid over it.
    content = self->withFollowsSince(std::move(content), baseline);
    // Only "recommend" is cached: the next start shows the cache under its tab.
    self->cacheHome(accountId,
                    categoryIndex == 0 ? content : self->withFollowsSince(*recommend, baseline));
    HomeRefreshStatusController &status = self->ref().read(homeRefreshStatusProvider.notifier());
    if (status.state().isRefreshing)
        status.succeed();
    co_return HomeViewState{std::move(content), categoryIndex, 0};
}

// Hands the request to the post interaction coordinator, together with the function that reads the
// posts out of the fetched content.
QCoro::Task<HomeContent> HomeViewModel::fetchHome(HomeViewModel *self, QString categoryKey)
{
    PostInteractionCoordinator &overlay =
        self->ref().read(postInteractionCoordinatorProvider.notifier());
    return overlay.load(self->m_repository->fetchHome(std::move(categoryKey)), interactionPostsOf);
}

QCoro::Task<HomeContent> HomeViewModel::fetchInitialHome(HomeViewModel *self)
{
    // Allows one repeat: if attempt 0 times out, attempt 1 follows at once, and whatever attempt 1
    // throws goes to the caller. Other kinds of failure, or a disposed view model, end the loop on
    // the first attempt.
    for (int attempt = 0;; ++attempt) {
        std::exception_ptr failure;
        try {
            auto fetching = fetchHome(self, recommendKey());
            co_return co_await std::move(fetching);
        } catch (...) {
            failure = std::current_exception();
        }
        if (attempt > 0 || self->isDisposed() || !isConnectionFailure(failure))
            std::rethrow_exception(failure);
    }
}

// Guards what the coroutines write. It is false before build() has set a token, after disposal has
// reset it, while the termination barrier is up, and once the session key differs from the one
// this object was made for.
bool HomeViewModel::isCurrentSession() const
{
    return m_token && !isDisposed() && !ref().read(sessionTerminationBarrierProvider) &&
           ref().read(homeSessionKeyProvider) == m_key;
}

// Without a result the cache is neither read nor written. An id of blanks only trims to nothing
// and counts as no account.
std::optional<QString> HomeViewModel::cacheAccountId() const
{
    if (!isCurrentSession() || !ref().read(sessionStoreProvider).isAuthenticated() || !m_key.userId)
        return std::nullopt;
    const QString id = m_key.userId->trimmed();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

void HomeViewModel::cacheHome(const std::optional<QString> &accountId, const HomeContent &content)
{
    if (!accountId || !isCurrentSession())
        return;
    // The write runs on its own, and its coroutine takes the id and content by value, so it does
    // not depend on the caller's references.
    spawn(writeCacheQuietly(ref().read(homeContentCacheStoreProvider), *accountId, content),
          QStringLiteral("home.cache.write"));
}

std::optional<HomeViewState> HomeViewModel::currentValue() const
{
    // The local keeps the value behind the pointer alive until it has been copied out.
    const AsyncValue<HomeViewState> current = state();
    if (const HomeViewState *value = current.valueOrNull())
        return *value;
    return std::nullopt;
}

QString HomeViewModel::selectedCategoryKey() const
{
    const std::optional<HomeViewState> current = currentValue();
    if (!current || current->content.categories.isEmpty())
        return recommendKey();
    const QList<HomeCategory> &categories = current->content.categories;
    // An index past the end is pulled back to the last tab: index 5 with 3 categories selects
    // position 2.
    const qsizetype index =
        std::clamp<qsizetype>(current->selectedCategoryIndex, 0, categories.size() - 1);
    return categories.at(index).key;
}

qint64 HomeViewModel::followSequence() const
{
    return ref().read(creatorFollowCoordinatorProvider).sequence;
}

// Does nothing while a visible refresh or category load is running. A background refresh leaves
// the status untouched, so it does not block a later refresh; the later one replaces the token and
// the earlier result is dropped.
QCoro::Task<> HomeViewModel::refresh(bool background)
{
    if (!isCurrentSession())
        return nothing();
    const HomeSessionKey key = ref().read(homeSessionKeyProvider);
    HomeRefreshStatusController &status = ref().read(homeRefreshStatusProvider.notifier());
    if (status.state().isRefreshing)
        return nothing();
    const std::optional<HomeViewState> previous = currentValue();
    if (!background)
        status.start();
    m_token = std::make_shared<const OperationToken>();
    const QString categoryKey = selectedCategoryKey();
    // The load is shared because runRefresh() awaits it and a build that is still running may have
    // to await it too.
    m_refreshLoad = SharedTask<HomeViewState>(refreshLoad(this, lifetime(), categoryKey));
    return runRefresh(this, lifetime(), key, m_token, categoryKey, previous, background,
                      m_refreshLoad);
}

QCoro::Task<HomeViewState> HomeViewModel::refreshLoad(HomeViewModel *self, NotifierLifetime alive,
                                                      QString categoryKey)
{
    const qint64 baseline = self->followSequence();
    auto fetching = fetchHome(self, categoryKey);
    HomeContent content = co_await std::move(fetching);
    if (!alive)
        co_return HomeViewState{std::move(content), 0, 0};
    // The selection is read after the fetch, so a banner picked in the meantime is not set back.
    const std::optional<HomeViewState> current = self->currentValue();
    co_return HomeViewState{self->withFollowsSince(std::move(content), baseline),
                            current ? current->selectedCategoryIndex : 0,
                            current ? current->selectedBannerIndex : 0};
}

QCoro::Task<> HomeViewModel::runRefresh(HomeViewModel *self, NotifierLifetime alive,
                                        HomeSessionKey key, Token token, QString categoryKey,
                                        std::optional<HomeViewState> previous, bool background,
                                        SharedTask<HomeViewState> load)
{
    std::optional<HomeViewState> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await load;
    } catch (...) {
        failure = std::current_exception();
    }
    // `alive` comes first because the other tests reach through `self`. A replaced token means a
    // newer refresh or a category choice has taken over, so neither content nor status is touched.
    if (!alive || self->m_token != token || !self->isCurrentSession() ||
        self->ref().read(homeSessionKeyProvider) != key)
        co_return;
    HomeRefreshStatusController &status = self->ref().read(homeRefreshStatusProvider.notifier());
    if (loaded) {
        self->m_categoryContents.insert(categoryKey, loaded->content);
        if (categoryKey == recommendKey())
            self->cacheHome(self->cacheAccountId(), loaded->content);
        self->setValue(*loaded);
        if (!background)
            status.succeed();
        co_return;
    }
    // With nothing shown when the refresh began, the error itself becomes the state; otherwise the
    // content stays and the failure is only a notice.
    if (!previous) {
        self->setState(AsyncValue<HomeViewState>::error(failure));
        if (!background)
            status.finish();
        co_return;
    }
    // The present value is preferred to the one from the start, which keeps banner and follow
    // changes made during the load.
    self->setValue(self->currentValue().value_or(*previous));
    if (!background)
        status.fail(refreshFailedText());
}

// Switches the tab at once. Stored content is shown without a request; otherwise the current
// content stays under the new index until loadCategory() brings the right one. An index out of
// range or already selected is ignored.
void HomeViewModel::selectCategory(int index)
{
    const std::optional<HomeViewState> current = currentValue();
    if (!current || index == current->selectedCategoryIndex || index < 0 ||
        index >= current->content.categories.size() || !isCurrentSession())
        return;
    const QString chosen = current->content.categories.at(index).key;
    // The choice is remembered before its content has loaded, so a failed load does not lose it.
    spawn(ref()
              .read(primaryPageCacheProvider)
              ->remember(rememberedCategoryKey(), Json(chosen.toStdString())),
          QStringLiteral("home.category.remember"));
    const HomeSessionKey key = ref().read(homeSessionKeyProvider);

    HomeRefreshStatusController &status = ref().read(homeRefreshStatusProvider.notifier());
    // During a load or after a failure the screen may still hold another category's posts, which
    // must not be stored under this key. This has to run before setValue() below, since
    // selectedCategoryKey() reads the index from the state.
    if (!status.state().isRefreshing && !status.state().message)
        m_categoryContents.insert(selectedCategoryKey(), current->content);
    // The generation keeps older category loads off the screen, and the new token does the same to
    // a running refresh.
    ++m_selectionGeneration;
    m_token = std::make_shared<const OperationToken>();

    const auto stored = m_categoryContents.constFind(chosen);
    const bool known = stored != m_categoryContents.cend();
    HomeContent shown = known ? *stored : current->content;
    // The banners stay with the page, so the banner index carried over below still fits them.
    shown.banners = current->content.banners;
    setValue(HomeViewState{std::move(shown), index, current->selectedBannerIndex});
    if (known) {
        status.succeed();
        return;
    }

    status.startRetainingPreviousCategory();
    const qint64 baseline = followSequence();
    // Returning to a category whose load is still running joins that load instead of sending a
    // second request.
    SharedTask<HomeContent> load = m_categoryLoads.value(chosen);
    if (!load.isValid()) {
        load = SharedTask<HomeContent>(fetchHome(this, chosen));
        m_categoryLoads.insert(chosen, load);
    }
    spawn(loadCategory(this, lifetime(), key, chosen, index, m_selectionGeneration, baseline, load),
          QStringLiteral("home.category.load"));
}

// Stores what it fetched even when the user has moved on. If A is chosen as generation 4 and B as
// 5 before A answers, A's content is kept for later, but only B may change the screen or the
// status; a failure of A goes unshown.
QCoro::Task<> HomeViewModel::loadCategory(HomeViewModel *self, NotifierLifetime alive,
                                          HomeSessionKey key, QString categoryKey, int index,
                                          quint64 generation, qint64 baseline,
                                          SharedTask<HomeContent> load)
{
    std::optional<HomeContent> fetched;
    try {
        fetched = co_await load;
    } catch (...) {
        // No content is the failure: the refresh status below says so.
    }
    if (!alive)
        co_return;
    const bool sameSession =
        self->isCurrentSession() && self->ref().read(homeSessionKeyProvider) == key;
    if (sameSession) {
        HomeRefreshStatusController &status =
            self->ref().read(homeRefreshStatusProvider.notifier());
        if (fetched) {
            HomeContent content = self->withFollowsSince(std::move(*fetched), baseline);
            self->m_categoryContents.insert(categoryKey, content);
            if (generation == self->m_selectionGeneration) {
                const std::optional<HomeViewState> current = self->currentValue();
                if (current)
                    content.banners = current->content.banners;
                self->setValue(HomeViewState{std::move(content), index,
                                             current ? current->selectedBannerIndex : 0});
                status.succeed();
            }
        } else if (generation == self->m_selectionGeneration) {
            status.fail(categoryFailedText());
        }
    }
    // A newer load of the same key keeps its entry.
    if (self->isCurrentSession() && self->m_categoryLoads.value(categoryKey) == load)
        self->m_categoryLoads.remove(categoryKey);
}

// The token and the generation stay as they are, so a load that is already running can still land.
void HomeViewModel::selectBanner(int index)
{
    const std::optional<HomeViewState> current = currentValue();
    if (!current || index == current->selectedBannerIndex)
        return;
    setValue(HomeViewState{current->content, current->selectedCategoryIndex, index});
}

void HomeViewModel::toggleCreatorFollow(qint64 creatorId)
{
    const std::optional<HomeViewState> current = currentValue();
    if (!current)
        return;
    // Only featured creators can be toggled here; an id that is not among them is ignored.
    if (const HomeCreator *creator = findCreator(current->content, creatorId))
        setCreatorFollow(creatorId, !creator->isFollowing);
}

void HomeViewModel::togglePostFollow(qint64 postId)
{
    const std::optional<HomeViewState> current = currentValue();
    if (!current)
        return;
    for (const HomePost &post : current->content.newCreatorPosts) {
        // A post without a positive creator id has nobody to follow.
        if (post.id == postId && post.creatorId > 0) {
            setCreatorFollow(post.creatorId, !post.isFollowing);
            return;
        }
    }
}

// Shows the new follow state at once and leaves it to switchFollow() to confirm it or roll it
// back. A second request for the same creator is refused while the first one runs, so their
// answers cannot cross; the viewer's own creator id is refused too.
void HomeViewModel::setCreatorFollow(qint64 creatorId, bool following)
{
    if (!isCurrentSession() || ref().read(homeViewerCreatorIdProvider) == creatorId ||
        m_followsInFlight.contains(creatorId))
        return;
    m_followsInFlight.insert(creatorId);

    const std::optional<HomeViewState> current = currentValue();
    const HomeContent &content = current ? current->content : HomeContent::empty();
    const HomeCreator *creator = findCreator(content, creatorId);
    const HomePost *post = findPostOfCreator(content, creatorId);
    // The state to roll back to comes from the featured creator, then from a post; if neither is
    // there, the opposite of the request is assumed.
    const bool previousState =
        creator ? creator->isFollowing : (post ? post->isFollowing : !following);
    const std::optional<qint64> previousCount =
        creator ? std::optional<qint64>(creator->followerCount) : std::nullopt;
    // From 120 followers a follow shows 121 and an unfollow 119. A creator who is not featured has
    // no known count, so none is made up.
    const std::optional<qint64> optimisticCount =
        previousCount ? std::optional<qint64>(clampedCount(*previousCount + (following ? 1 : -1)))
                      : std::nullopt;

    const HomeSessionKey key = ref().read(homeSessionKeyProvider);
    applyFollow(creatorId, following, optimisticCount);
    spawn(switchFollow(this, lifetime(), key, creatorId, following, previousState, previousCount,
                       optimisticCount),
          QStringLiteral("home.follow"));
}

QCoro::Task<> HomeViewModel::switchFollow(HomeViewModel *self, NotifierLifetime alive,
                                          HomeSessionKey key, qint64 creatorId, bool following,
                                          bool previousState, std::optional<qint64> previousCount,
                                          std::optional<qint64> optimisticCount)
{
    std::optional<HomeFollowState> answer;
    try {
        auto switching = self->m_repository->setCreatorFollow(creatorId, following);
        answer = co_await std::move(switching);
    } catch (...) {
        // No answer rolls the follow back below.
    }
    if (!alive)
        co_return;
    // A late answer of another session changes nothing it could show.
    if (self->isCurrentSession() && self->ref().read(homeSessionKeyProvider) == key) {
        if (answer) {
            // If the answer reports no change, the early step from 120 to 121 is taken back to
            // 120.
            const std::optional<qint64> shown = answer->changed ? optimisticCount : previousCount;
            self->applyFollow(answer->creatorId, answer->isFollowing, shown);
            // The identity comes from the key the request began with. The published count is the
            // one shown here, or the answer's own when none was known.
            self->ref()
                .read(creatorFollowCoordinatorProvider.notifier())
                .publish(answer->creatorId, key.identity(), answer->isFollowing,
                         shown.value_or(answer->followerCount));
        } else {
            self->applyFollow(creatorId, previousState, previousCount);
        }
    }
    // Reached after success and failure alike, also when the session has changed; an id left in
    // the set would block further follows of that creator.
    self->m_followsInFlight.remove(creatorId);
}

void HomeViewModel::onFollowEvent(const CreatorFollowEvent &event)
{
    if (isDisposed() || event.identity != m_key.identity())
        return;
    // The latest event for each creator is kept, because content whose request began earlier may
    // arrive later and need it.
    m_followOverrides[event.creatorId] = event;
    const std::optional<HomeViewState> current = currentValue();
    applyFollow(event.creatorId, event.isFollowing,
                countAfter(event, current ? current->content : HomeContent::empty()));
}

// The stored categories change along with the screen; otherwise going back to one would show the
// old follow state.
void HomeViewModel::applyFollow(qint64 creatorId, bool following, std::optional<qint64> count)
{
    for (auto it = m_categoryContents.begin(); it != m_categoryContents.end(); ++it)
        *it = withFollow(*it, creatorId, following, count);
    if (const std::optional<HomeViewState> current = currentValue()) {
        setValue(HomeViewState{withFollow(current->content, creatorId, following, count),
                               current->selectedCategoryIndex, current->selectedBannerIndex});
    }
}

// Applies only events newer than the mark taken before the request. With a mark of 7, event 8 is
// laid over the content and event 7 is not.
HomeContent HomeViewModel::withFollowsSince(HomeContent content, qint64 sequence) const
{
    for (const auto &[creatorId, event] : m_followOverrides) {
        if (event.sequence > sequence)
            content = withFollow(std::move(content), creatorId, event.isFollowing,
                                 countAfter(event, content));
    }
    return content;
}

void preloadHomeForRoute(const Ref &ref, const QString &location)
{
    if (location != QLatin1String("/home"))
        return;
    const SessionState &session = ref.read(sessionStoreProvider);
    // A session that is not signed in, still has its profile to complete or is being ended gets no
    // preload.
    if (!session.isAuthenticated() || session.nextStep == QLatin1String("complete_profile") ||
        ref.read(sessionTerminationBarrierProvider))
        return;
    // The result is not used; reading the provider under the current session key is the whole
    // preload.
    ref.read(homeViewModelProvider(ref.read(homeSessionKeyProvider)));
}

} // namespace orvat
