// The home tab's view model against a scripted repository and cache store:
// the test decides when, and in which order, each request is answered.
#include "app/api/home/home_content_cache_store.h"
#include "app/api/home/home_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/session/account_state_registry.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/viewmodels/home/home_account_state.h"
#include "app/viewmodels/home/home_refresh_status.h"
#include "app/viewmodels/home/home_view_model.h"
#include "app/viewmodels/home/home_viewer_creator_id.h"
#include "framework/async/shared_task.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/unanswered_calls_end.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString kRecommend = QStringLiteral("recommend");
const QString kFood = QStringLiteral("food");
const QString kTravel = QStringLiteral("travel");
const QString kRefreshFailed = QStringLiteral("刷新失败，当前展示上次内容");
const QString kCategoryFailed = QStringLiteral("分类加载失败，暂时保留上次内容，请下拉刷新重试");

constexpr qint64 kFeaturedCreator = 5;
// Also the viewer's own creator id in the fixture, so creator 7 cannot be followed while creator 5
// can.
constexpr qint64 kOwnCreator = 7;

// The order fixes the tab indexes used below: 0 is recommend, 1 is food and 2 is travel.
QList<HomeCategory> threeCategories()
{
    return {HomeCategory::recommend(), HomeCategory{kFood, QStringLiteral("美食")},
            HomeCategory{kTravel, QStringLiteral("旅行")}};
}

HomeBanner banner(qint64 id, const QString &title)
{
    HomeBanner made;
    made.id = id;
    made.title = title;
    return made;
}

HomeCreator creator(qint64 id, qint64 followers, bool following = false)
{
    HomeCreator made;
    made.id = id;
    made.name = QStringLiteral("UP%1").arg(id);
    made.followerCount = followers;
    made.verified = true;
    made.isFollowing = following;
    return made;
}

// The author id differs from the creator id, 50 for creator 5, so code that mixes up the two does
// not match by accident.
HomePost post(qint64 id, qint64 creatorId, bool following = false)
{
    HomePost made;
    made.id = id;
    made.creatorId = creatorId;
    made.authorId = creatorId * 10;
    made.title = QStringLiteral("帖子%1").arg(id);
    made.postType = QStringLiteral("creator");
    made.verified = true;
    made.isFollowing = following;
    return made;
}

// A category's content, every list marked with `tag` so a test sees whose it is.
HomeContent contentOf(const QString &tag, qint64 followers = 10)
{
    HomeContent content;
    content.categories = threeCategories();
    // The tag goes in front of the first dash, as in "food-operation", which is where tagOf()
    // looks for it.
    content.categoryOperations = {banner(1, tag + QStringLiteral("-operation"))};
    content.banners = {banner(2, tag + QStringLiteral("-banner"))};
    // The follower count given by the test applies to creator 5; the viewer's own creator stays at
    // 3. Each has one post below, 100 and 101, so a follow can be checked in both lists.
    content.featuredCreators = {creator(kFeaturedCreator, followers), creator(kOwnCreator, 3)};
    content.newCreatorPosts = {post(100, kFeaturedCreator), post(101, kOwnCreator)};
    return content;
}

// Reads the tag from the operations and not from the banners, because the banners on screen may
// belong to another category than the rest of the content.
QString tagOf(const HomeContent &content)
{
    return content.categoryOperations.isEmpty()
               ? QString()
               : content.categoryOperations.first().title.section(QLatin1Char('-'), 0, 0);
}

ApiException failureOf(ApiExceptionType type)
{
    return ApiException(type, QStringLiteral("网络异常"));
}

// Every request waits until the test answers it.
class ScriptedHomeRepository final : public HomeRepository
{
public:
    // Keeps answered requests too, so its size is the number of requests made, while m_fetches
    // holds those still waiting.
    QStringList fetched; // category keys, in request order
    QList<std::pair<qint64, bool>> switched;

    // Not a coroutine itself: the request is recorded during the call, so a test can check it
    // right after the action that caused it.
    QCoro::Task<HomeContent> fetchHome(QString categoryKey) override
    {
        fetched.append(categoryKey);
        auto source = std::make_shared<SharedTaskSource<HomeContent>>();
        m_fetches.append({categoryKey, source});
        return source->task().result();
    }

    // Works like fetchHome(), but switches are answered strictly in the order they were made and
    // not by creator.
    QCoro::Task<HomeFollowState> setCreatorFollow(qint64 creatorId, bool following) override
    {
        switched.append({creatorId, following});
        auto source = std::make_shared<SharedTaskSource<HomeFollowState>>();
        m_switches.append(source);
        return source->task().result();
    }

    // Drops the sources still waiting. Both lists are emptied before the sources go, so code that
    // runs while they are being destroyed finds nothing left in them.
    void abandonUnanswered()
    {
        const auto fetches = std::exchange(m_fetches, {});
        const auto switches = std::exchange(m_switches, {});
    }

    bool waiting(const QString &key) const { return find(key) >= 0; }
    // Answers the oldest waiting request of `key`.
    bool answer(const QString &key, HomeContent content)
    {
        const qsizetype at = find(key);
        if (at < 0)
            return false;
        // Taken out of the list before it is answered: the answer can resume the view model, which
        // may make a new request and change the list.
        const auto source = m_fetches.takeAt(at).second;
        source->setValue(std::move(content));
        return true;
    }
    bool fail(const QString &key, const ApiException &error)
    {
        // Same order as in answer(): a failure may trigger a retry for the same key, which must
        // not find the failed request still waiting.
        const qsizetype at = find(key);
        if (at < 0)
            return false;
        const auto source = m_fetches.takeAt(at).second;
        source->setError(std::make_exception_ptr(error));
        return true;
    }
    // A switch must be waiting; taking the first element of an empty list is not allowed.
    void answerSwitch(HomeFollowState state) { m_switches.takeFirst()->setValue(state); }
    void failSwitch()
    {
        m_switches.takeFirst()->setError(
            std::make_exception_ptr(failureOf(ApiExceptionType::server)));
    }

private:
    // Requests are appended, so the first match is the oldest one. Gives -1 when none is waiting.
    qsizetype find(const QString &key) const
    {
        for (qsizetype i = 0; i < m_fetches.size(); ++i) {
            if (m_fetches.at(i).first == key)
                return i;
        }
        return -1;
    }

    QList<std::pair<QString, std::shared_ptr<SharedTaskSource<HomeContent>>>> m_fetches;
    QList<std::shared_ptr<SharedTaskSource<HomeFollowState>>> m_switches;
};

// Keeps one entry per account id in a plain hash that tests fill and inspect directly. It is
// shared by successive containers, so it plays the storage that survives a restart.
class FakeHomeCache final : public HomeContentCacheStore
{
public:
    QHash<QString, HomeContent> entries;
    QStringList written; // account ids, in write order
    bool failReads = false;

    QCoro::Task<std::optional<HomeContent>> read(QString accountId) override
    {
        // The failure is delivered through the returned task, so the caller meets it when awaiting
        // the read.
        if (failReads)
            return failed<std::optional<HomeContent>>();
        const auto found = entries.constFind(accountId);
        return ready(found == entries.cend() ? std::optional<HomeContent>()
                                             : std::optional<HomeContent>(*found));
    }
    QCoro::Task<> write(QString accountId, HomeContent content) override
    {
        // Recorded apart from the entries, so a test can tell that a write happened even if it
        // stored the same content again.
        written.append(accountId);
        entries.insert(accountId, std::move(content));
        return done();
    }
    QCoro::Task<> clearAccount(QString accountId) override
    {
        entries.remove(accountId);
        return done();
    }

private:
    static QCoro::Task<std::optional<HomeContent>> ready(std::optional<HomeContent> value)
    {
        co_return value;
    }
    template <typename T> static QCoro::Task<T> failed()
    {
        throw std::runtime_error("cache unreadable");
        // Not reached, but it makes this function a coroutine. Without it the exception would
        // leave read() directly instead of being kept in the task.
        co_return T();
    }
    static QCoro::Task<> done() { co_return; }
};

// A session in memory, on the test engine's plug-ins.
std::vector<Override> sessionOverrides(TestEngine &engine, std::optional<AuthTokenSnapshot> tokens)
{
    // Without tokens the container starts signed out.
    return {
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        platformLogProvider.overrideWithValue(engine.host().log()),
        sessionPersistenceProvider.overrideWithValue(std::static_pointer_cast<SessionPersistence>(
            std::make_shared<MemorySessionPersistence>())),
        initialAuthTokensProvider.overrideWithValue(std::move(tokens)),
    };
}

// A build's Ref, as the router and the sign-out hand one over.
inline const Provider<Ref> probeRefProvider([](Ref &ref) { return ref; });

// Builds a container around a scripted repository and a fake cache. Reading value() starts the
// tab, answer() and fail() settle its requests, and view() and status() show the outcome.
// Replacing the container while keeping the repository and the cache stands for a restart of the
// app.
class HomeViewModelTest : public ::testing::Test
{
protected:
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<ScriptedHomeRepository> repository = std::make_shared<ScriptedHomeRepository>();
    test::UnansweredCallsEnd<ScriptedHomeRepository> unanswered{repository};
    std::shared_ptr<FakeHomeCache> cache = std::make_shared<FakeHomeCache>();
    // Read when the provider is built, so it has to be set before the first read that needs it.
    std::optional<qint64> viewerCreator = kOwnCreator;
    // Copied into the tokens by makeContainer(), so changing it takes effect with the next
    // container.
    QString nextStep = QStringLiteral("entry_home");
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override { makeContainer(); }
    void TearDown() override
    {
        // The container goes first, and the events it leaves behind are handled while the engine,
        // repository and cache still exist.
        container.reset();
        drainEvents();
    }

    void makeContainer()
    {
        std::vector<Override> overrides =
            sessionOverrides(engine, AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                                       nextStep, QStringLiteral("42")});
        // The factories below capture the fixture and look up its members when they run, so the
        // container must not outlive it.
        overrides.insert(
            overrides.end(),
            {
                clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
                primaryPageCacheModeProvider.overrideWithValue(DisplayCacheMode::Enabled),
                homeRepositoryProvider.overrideWith(
                    [this](Ref &) { return std::static_pointer_cast<HomeRepository>(repository); }),
                homeContentCacheStoreProvider.overrideWith([this](Ref &) {
                    return std::static_pointer_cast<HomeContentCacheStore>(cache);
                }),
                homeViewerCreatorIdProvider.overrideWith([this](Ref &) { return viewerCreator; }),
            });
        // The new container is complete before the assignment destroys the old one. A test that
        // restarts resets the old one first, so that the two do not overlap.
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }

    // Follows the current session. After a sign-in, value(), view() and model() therefore mean
    // another member of the family, and a test that needs the old one must keep its key.
    HomeSessionKey key() { return container->read(homeSessionKeyProvider); }
    AsyncValue<HomeViewState> value() { return container->read(homeViewModelProvider(key())); }
    // Throws away loading and error information; there must be a value already.
    HomeViewState view() { return value().value(); }
    HomeViewModel &model() { return container->read(homeViewModelProvider(key()).notifier()); }
    HomeRefreshStatus status() { return container->read(homeRefreshStatusProvider); }
    qint64 followSequence() { return container->read(creatorFollowCoordinatorProvider).sequence; }

    void rememberCategory(const QString &category)
    {
        // Stores the category key under the name the view model reads at its start, as if it had
        // been selected in an earlier run.
        runTask(container->read(primaryPageCacheProvider)
                    ->remember(QStringLiteral("selection.home"), Json(category.toStdString())));
    }
    // Answers the oldest request of `category` once it was made.
    void answer(const QString &category, HomeContent content)
    {
        // The request may come only after other asynchronous work such as the cache read, so it is
        // waited for. A failed assertion leaves this helper but does not stop the test calling it.
        ASSERT_TRUE(waitUntil([&] { return repository->waiting(category); }));
        repository->answer(category, std::move(content));
    }
    void fail(const QString &category, ApiExceptionType type)
    {
        ASSERT_TRUE(waitUntil([&] { return repository->waiting(category); }));
        repository->fail(category, failureOf(type));
    }
    void waitForData()
    {
        // A value alone is not enough, since a reload can hold the earlier value while it is still
        // loading.
        ASSERT_TRUE(waitUntil([&] { return value().hasValue() && !value().isLoading(); }));
    }
    // A started tab showing "recommend", loaded from the network.
    void loadRecommend(qint64 followers = 10)
    {
        // The read itself starts the load, which asks for recommend when the cache is empty and no
        // category is remembered.
        value();
        answer(kRecommend, contentOf(QStringLiteral("recommend"), followers));
        waitForData();
    }
    void signInAs(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                        userId, SessionStore::Persist::No);
    }
    // The reference points into the state passed in. With a temporary such as view() it is good
    // until the end of the statement, so it must not be stored.
    const HomeCreator &featured(const HomeViewState &state)
    {
        return state.content.featuredCreators.first();
    }
};

TEST_F(HomeViewModelTest, AValidCacheEntryAnswersAtOnceOnRecommendWithoutARequest)
{
    rememberCategory(kTravel);
    // Stored under 42, the user id in the fixture's tokens; an entry of another account would not
    // be found.
    cache->entries.insert(QStringLiteral("42"), contentOf(QStringLiteral("cached")));

    value();
    waitForData();

    EXPECT_EQ(tagOf(view().content), QStringLiteral("cached"));
    // Travel was remembered, yet the cached content is shown under recommend, the category it
    // belongs to.
    EXPECT_EQ(view().selectedCategoryIndex, 0);
    EXPECT_EQ(view().selectedBannerIndex, 0);
    // Gives a request that was merely postponed time to appear before the list is checked.
    drainEvents();
    EXPECT_TRUE(repository->fetched.isEmpty());
}

TEST_F(HomeViewModelTest, AnUnreadableCacheCountsAsNoEntry)
{
    cache->failReads = true;
    // Succeeds only if the failed read leads on to the network request that this helper answers.
    loadRecommend();
    EXPECT_EQ(tagOf(view().content), QStringLiteral("recommend"));
}

TEST_F(HomeViewModelTest, ARememberedCategoryShowsItsContentUnderRecommendsTabsAndBanners)
{
    rememberCategory(kTravel);
    value();
    HomeContent recommend = contentOf(QStringLiteral("recommend"));
    // The extra tab exists in this answer alone, so the comparison below shows whose tabs were
    // kept.
    recommend.categories.append(HomeCategory{QStringLiteral("extra"), QStringLiteral("额外")});
    answer(kRecommend, recommend);
    HomeContent travel = contentOf(QStringLiteral("travel"));
    // Travel's own list has a single tab. Taking it over would leave the selected index 2 pointing
    // past the end.
    travel.categories = {HomeCategory::recommend()};
    answer(kTravel, travel);
    waitForData();

    const HomeViewState shown = view();
    EXPECT_EQ(shown.selectedCategoryIndex, 2);
    EXPECT_EQ(tagOf(shown.content), QStringLiteral("travel"));
    EXPECT_EQ(shown.content.categories, recommend.categories);
    EXPECT_EQ(shown.content.banners, recommend.banners);
    // Recommend is asked for first although travel is to be shown, because the tabs and the
    // banners come from it.
    EXPECT_EQ(repository->fetched, (QStringList{kRecommend, kTravel}));
}

TEST_F(HomeViewModelTest, TheStartCachesRecommendNotTheRememberedCategory)
{
    rememberCategory(kTravel);
    value();
    answer(kRecommend, contentOf(QStringLiteral("recommend")));
    answer(kTravel, contentOf(QStringLiteral("travel")));
    waitForData();
    ASSERT_EQ(view().selectedCategoryIndex, 2);
    // The cache write may still be under way when the data is shown.
    drainEvents();

    // Exactly one write: travel's answer must neither add another nor replace the entry.
    ASSERT_EQ(cache->written, QStringList{QStringLiteral("42")});
    EXPECT_EQ(tagOf(cache->entries.value(QStringLiteral("42"))), QStringLiteral("recommend"));

    // The next start shows that entry under the "推荐" tab.
    container.reset();
    makeContainer();
    value();
    // Nothing is answered in this second run, so the data can only come from the cache entry.
    waitForData();
    EXPECT_EQ(view().selectedCategoryIndex, 0);
    EXPECT_EQ(tagOf(view().content), QStringLiteral("recommend"));
}

TEST_F(HomeViewModelTest, AFailingRememberedCategoryFallsBackToRecommendSilently)
{
    rememberCategory(kTravel);
    value();
    answer(kRecommend, contentOf(QStringLiteral("recommend")));
    // Recommend has already been answered, so there is content to fall back to, and the failure
    // leaves no message in the status.
    fail(kTravel, ApiExceptionType::server);
    waitForData();

    EXPECT_EQ(view().selectedCategoryIndex, 0);
    EXPECT_EQ(tagOf(view().content), QStringLiteral("recommend"));
    EXPECT_EQ(status(), HomeRefreshStatus());
}

TEST_F(HomeViewModelTest, TheFirstLoadIsRetriedOnceOnlyAfterALostConnectionOrATimeOut)
{
    struct Case
    {
        ApiExceptionType first;
        bool retried;
    };
    for (const Case &c :
         {Case{ApiExceptionType::timeout, true}, Case{ApiExceptionType::connection, true},
          Case{ApiExceptionType::business, false}, Case{ApiExceptionType::server, false}}) {
        SCOPED_TRACE(apiExceptionTypeName(c.first).toStdString());
        repository->fetched.clear();
        // The repository and the cache are shared by the cases. An entry left by a case that
        // succeeded would let the next start finish without a request.
        cache->entries.clear();
        container.reset();
        makeContainer();
        value();
        fail(kRecommend, c.first);
        if (c.retried) {
            answer(kRecommend, contentOf(QStringLiteral("recommend")));
            waitForData();
            EXPECT_EQ(tagOf(view().content), QStringLiteral("recommend"));
        } else {
            ASSERT_TRUE(waitUntil([&] { return value().hasError(); }));
        }
        // A timeout gives two requests, the first and its retry. A business error gives one.
        EXPECT_EQ(repository->fetched.size(), c.retried ? 2 : 1);
    }
}

TEST_F(HomeViewModelTest, ASecondTimeOutOfTheFirstLoadIsTheTabsError)
{
    value();
    // The first failure uses up the single retry and the second one becomes the error.
    fail(kRecommend, ApiExceptionType::timeout);
    fail(kRecommend, ApiExceptionType::timeout);
    ASSERT_TRUE(waitUntil([&] { return value().hasError(); }));
    EXPECT_FALSE(value().hasValue());

    // A retry from the error state loads the tab.
    const TaskProbe<void> retry(model().refresh());
    EXPECT_TRUE(status().isRefreshing);
    answer(kRecommend, contentOf(QStringLiteral("recommend")));
    // No waiting is needed: answering the request resumes the view model within the same call.
    ASSERT_TRUE(retry.done());
    EXPECT_EQ(tagOf(view().content), QStringLiteral("recommend"));
    EXPECT_EQ(status(), HomeRefreshStatus());
}

TEST_F(HomeViewModelTest, ARefreshDuringTheStartIsWhatTheStartShows)
{
    value();
    ASSERT_TRUE(waitUntil([&] { return repository->waiting(kRecommend); }));
    const TaskProbe<void> refreshing(model().refresh());
    EXPECT_TRUE(status().isRefreshing);
    // Two requests for recommend are waiting now. The oldest is answered first, so "first" goes to
    // the start and "fresh" to the refresh.
    answer(kRecommend, contentOf(QStringLiteral("first")));
    answer(kRecommend, contentOf(QStringLiteral("fresh")));
    // The log entry appears when the start has ended. Checking earlier could miss a start that
    // overwrites the refreshed content afterwards.
    ASSERT_TRUE(
        waitUntil([&] { return !engine.logMessages(QStringLiteral("orvat.startup")).isEmpty(); }));
    drainEvents();

    EXPECT_TRUE(refreshing.done());
    EXPECT_EQ(tagOf(view().content), QStringLiteral("fresh"));
    EXPECT_EQ(status(), HomeRefreshStatus());
}

TEST_F(HomeViewModelTest, TheStartIsTimedUnderTheStartupTag)
{
    value();
    ASSERT_TRUE(waitUntil([&] { return repository->waiting(kRecommend); }));
    // The virtual clock moves while the request is waiting, so the measured time is exactly 250
    // ms.
    advanceClock(*clock, 250ms);
    answer(kRecommend, contentOf(QStringLiteral("recommend")));
    waitForData();
    drainEvents();

    EXPECT_EQ(engine.logMessages(QStringLiteral("orvat.startup")),
              QStringList{QStringLiteral("home_initial_state elapsed_ms=250")});
}

TEST_F(HomeViewModelTest, AVisitedCategoryShowsAtOnceWithoutARequest)
{
    loadRecommend();
    model().selectCategory(1);
    // The new tab is selected while the old category's content is still shown, which is what the
    // last true stands for. The middle value is the message, none so far.
    EXPECT_EQ(status(), (HomeRefreshStatus{true, std::nullopt, true}));
    answer(kFood, contentOf(QStringLiteral("food")));
    EXPECT_EQ(tagOf(view().content), QStringLiteral("food"));
    EXPECT_EQ(status(), HomeRefreshStatus());

    model().selectCategory(0);
    EXPECT_EQ(tagOf(view().content), QStringLiteral("recommend"));
    model().selectCategory(1);
    EXPECT_EQ(tagOf(view().content), QStringLiteral("food"));
    // The carousel keeps what was on screen.
    EXPECT_EQ(view().content.banners.first().title, QStringLiteral("recommend-banner"));
    // Going back to recommend and to food again adds no request to the two already made.
    EXPECT_EQ(repository->fetched, (QStringList{kRecommend, kFood}));
}

TEST_F(HomeViewModelTest, ASelectionOvertakenByAnotherIsKeptInMemoryButNotShown)
{
    loadRecommend();
    model().selectCategory(1);
    model().selectCategory(2);
    // Food answers while travel is selected. Its content has to be stored without being shown, and
    // the status must go on refreshing for travel.
    answer(kFood, contentOf(QStringLiteral("food")));

    EXPECT_EQ(view().selectedCategoryIndex, 2);
    EXPECT_NE(tagOf(view().content), QStringLiteral("food"));
    EXPECT_TRUE(status().isRefreshing);

    answer(kTravel, contentOf(QStringLiteral("travel")));
    EXPECT_EQ(tagOf(view().content), QStringLiteral("travel"));
    // Shows at once with nothing left to answer, so the late food content was kept.
    model().selectCategory(1);
    EXPECT_EQ(tagOf(view().content), QStringLiteral("food"));
    EXPECT_EQ(repository->fetched, (QStringList{kRecommend, kFood, kTravel}));
}

TEST_F(HomeViewModelTest, TwoSelectionsOfOneUncachedCategoryShareOneRequest)
{
    loadRecommend();
    model().selectCategory(1);
    // Leaving food does not cancel its request, so the third selection joins the one still waiting
    // instead of sending another.
    model().selectCategory(0);
    model().selectCategory(1);
    answer(kFood, contentOf(QStringLiteral("food")));

    EXPECT_EQ(repository->fetched, (QStringList{kRecommend, kFood}));
    EXPECT_EQ(view().selectedCategoryIndex, 1);
    EXPECT_EQ(tagOf(view().content), QStringLiteral("food"));
    EXPECT_EQ(status(), HomeRefreshStatus());
}

TEST_F(HomeViewModelTest, AFailedCategoryKeepsThePreviousContentUnderTheNewTab)
{
    loadRecommend();
    model().selectCategory(2);
    fail(kTravel, ApiExceptionType::server);

    EXPECT_EQ(view().selectedCategoryIndex, 2);
    EXPECT_EQ(tagOf(view().content), QStringLiteral("recommend"));
    // The message stays together with the flag for the previous category, since the travel tab is
    // still showing recommend's content.
    EXPECT_EQ(status(), (HomeRefreshStatus{false, kCategoryFailed, true}));

    // Nothing was stored for the failed tab: choosing it again asks again.
    model().selectCategory(0);
    // The second selection of travel adds the third request; recommend comes from memory. This
    // last request is left unanswered.
    model().selectCategory(2);
    EXPECT_EQ(repository->fetched, (QStringList{kRecommend, kTravel, kTravel}));
}

TEST_F(HomeViewModelTest, ASelectionIsRememberedForTheNextStart)
{
    loadRecommend();
    model().selectCategory(1);
    const std::optional<Json> remembered =
        runTask(container->read(primaryPageCacheProvider)->read(QStringLiteral("selection.home")));
    ASSERT_TRUE(remembered);
    // The category's key is stored, not its index, so the selection does not depend on the order
    // of the tabs.
    EXPECT_EQ(*remembered, Json("food"));
}

TEST_F(HomeViewModelTest, AForegroundRefreshDuringAnotherIsIgnored)
{
    loadRecommend();
    const TaskProbe<void> first(model().refresh());
    // The second call ends at once and sends nothing. The two requests counted below are the first
    // load and the first refresh.
    const TaskProbe<void> second(model().refresh());
    EXPECT_TRUE(second.done());
    EXPECT_EQ(repository->fetched, (QStringList{kRecommend, kRecommend}));

    answer(kRecommend, contentOf(QStringLiteral("fresh")));
    ASSERT_TRUE(first.done());
    EXPECT_EQ(tagOf(view().content), QStringLiteral("fresh"));
    EXPECT_EQ(status(), HomeRefreshStatus());
    // The cache is written after the content is shown, so the write is given time to finish.
    drainEvents();
    // A refreshed "recommend" is cached.
    EXPECT_EQ(tagOf(cache->entries.value(QStringLiteral("42"))), QStringLiteral("fresh"));
}

TEST_F(HomeViewModelTest, AFailedRefreshKeepsTheContentAndOnlyAForegroundOneSaysSo)
{
    loadRecommend();
    // Passing true makes it a background refresh: it sends a request but leaves the status at its
    // default, both while it runs and after it fails.
    const TaskProbe<void> background(model().refresh(true));
    EXPECT_EQ(status(), HomeRefreshStatus());
    fail(kRecommend, ApiExceptionType::timeout);
    ASSERT_TRUE(background.done());
    EXPECT_EQ(status(), HomeRefreshStatus());
    EXPECT_EQ(tagOf(view().content), QStringLiteral("recommend"));

    const TaskProbe<void> foreground(model().refresh());
    EXPECT_TRUE(status().isRefreshing);
    fail(kRecommend, ApiExceptionType::timeout);
    ASSERT_TRUE(foreground.done());
    // The last value is false here, unlike after a failed selection, because the content kept
    // belongs to the selected tab.
    EXPECT_EQ(status(), (HomeRefreshStatus{false, kRefreshFailed, false}));
    EXPECT_EQ(tagOf(view().content), QStringLiteral("recommend"));
}

TEST_F(HomeViewModelTest, AFollowShowsAtOnceAndRollsBackAfterAFailure)
{
    loadRecommend(10);
    // The count goes from 10 to 11 and the flag turns on before the server has answered, in the
    // creator list and in that creator's posts alike.
    model().toggleCreatorFollow(kFeaturedCreator);
    EXPECT_EQ(featured(view()).followerCount, 11);
    EXPECT_TRUE(featured(view()).isFollowing);
    EXPECT_TRUE(view().content.newCreatorPosts.first().isFollowing);

    // A second tap while the first is in flight sends nothing.
    model().toggleCreatorFollow(kFeaturedCreator);
    // Post 100 belongs to the same creator, so this would be the same switch by another way and is
    // held back too.
    model().togglePostFollow(100);
    EXPECT_EQ(repository->switched, (QList<std::pair<qint64, bool>>{{kFeaturedCreator, true}}));

    repository->failSwitch();
    EXPECT_EQ(featured(view()).followerCount, 10);
    EXPECT_FALSE(featured(view()).isFollowing);
    EXPECT_FALSE(view().content.newCreatorPosts.first().isFollowing);
    // Nothing is published for a switch that failed, so other screens do not hear of the follow
    // that was rolled back.
    EXPECT_EQ(followSequence(), 0);
}

TEST_F(HomeViewModelTest, AConfirmedFollowIsBroadcastWithTheCountShown)
{
    loadRecommend(10);
    model().toggleCreatorFollow(kFeaturedCreator);
    // The server's count of 99 is deliberately far from 11. Both the shown content and the
    // broadcast keep the count worked out here, 10 + 1.
    repository->answerSwitch(HomeFollowState{kFeaturedCreator, true, 99, true, false});

    EXPECT_EQ(featured(view()).followerCount, 11);
    const CreatorFollowCoordinatorState broadcast =
        container->read(creatorFollowCoordinatorProvider);
    ASSERT_TRUE(broadcast.event);
    EXPECT_EQ(broadcast.event->creatorId, kFeaturedCreator);
    EXPECT_TRUE(broadcast.event->isFollowing);
    EXPECT_EQ(broadcast.event->followerCount, 11);
    // The event carries the session it was made in, which lets a receiver tell it from one of
    // another account.
    EXPECT_EQ(broadcast.event->identity, container->read(sessionIdentityProvider));

    // The switch is free again: an unfollow goes out.
    model().toggleCreatorFollow(kFeaturedCreator);
    // The unfollow starts from 11 and takes one away; its request is left unanswered.
    EXPECT_EQ(featured(view()).followerCount, 10);
    EXPECT_EQ(repository->switched.size(), 2);
}

TEST_F(HomeViewModelTest, AnUnchangedFollowKeepsThePreviousCount)
{
    loadRecommend(10);
    model().toggleCreatorFollow(kFeaturedCreator);
    // Differs from the confirmed follow in the fourth value, now false: the server reports that
    // nothing changed. The follow stays on, but the count goes back from 11 to 10 because no
    // follower was added.
    repository->answerSwitch(HomeFollowState{kFeaturedCreator, true, 99, false, false});
    EXPECT_EQ(featured(view()).followerCount, 10);
    EXPECT_TRUE(featured(view()).isFollowing);
}

TEST_F(HomeViewModelTest, TheViewersOwnCreatorCannotBeFollowed)
{
    loadRecommend();
    model().toggleCreatorFollow(kOwnCreator);
    // Post 101 is by creator 7, the viewer's own, so both ways of following have to be refused.
    model().togglePostFollow(101);
    EXPECT_TRUE(repository->switched.isEmpty());
    EXPECT_FALSE(view().content.featuredCreators.at(1).isFollowing);
}

TEST_F(HomeViewModelTest, AFollowMadeElsewhereDuringTheLoadLandsInTheLoadedContent)
{
    value();
    ASSERT_TRUE(waitUntil([&] { return repository->waiting(kRecommend); }));
    // Published without a count while the load is waiting. The loaded content says 10 and not
    // followed, so the event is applied on top of it and gives 11.
    container->read(creatorFollowCoordinatorProvider.notifier())
        .publish(kFeaturedCreator, container->read(sessionIdentityProvider), true);
    answer(kRecommend, contentOf(QStringLiteral("recommend"), 10));
    waitForData();

    EXPECT_TRUE(featured(view()).isFollowing);
    EXPECT_EQ(featured(view()).followerCount, 11);
    EXPECT_TRUE(view().content.newCreatorPosts.first().isFollowing);

    // Later events apply to the shown content and to categories kept in memory.
    model().selectCategory(1);
    answer(kFood, contentOf(QStringLiteral("food"), 20));
    // This event brings its own count, which replaces the one held: food goes from 20 to 4, not to
    // 19.
    container->read(creatorFollowCoordinatorProvider.notifier())
        .publish(kFeaturedCreator, container->read(sessionIdentityProvider), false, 4);
    EXPECT_EQ(featured(view()).followerCount, 4);
    // Recommend was not on screen when the event came. Its stored copy must show 4 as well,
    // instead of the earlier 11.
    model().selectCategory(0);
    EXPECT_FALSE(featured(view()).isFollowing);
    EXPECT_EQ(featured(view()).followerCount, 4);
}

TEST_F(HomeViewModelTest, ASessionChangeDropsLateAnswers)
{
    loadRecommend(10);
    // Kept so the old account's state can still be read after key() has moved on to the new
    // session.
    const HomeSessionKey first = key();
    HomeViewModel &old = model();
    const TaskProbe<void> refreshing(old.refresh());
    old.toggleCreatorFollow(kFeaturedCreator);
    // Forgets what the first load wrote, so that an entry found later comes from the late answer.
    cache->written.clear();

    signInAs(QStringLiteral("43"));
    ASSERT_NE(key(), first);
    EXPECT_EQ(status(), HomeRefreshStatus());
    // The new account's tab has not been read, so nothing loads for it and the waiting request is
    // the old refresh.
    answer(kRecommend, contentOf(QStringLiteral("late")));
    repository->answerSwitch(HomeFollowState{kFeaturedCreator, true, 11, true, false});
    drainEvents();

    const HomeViewState kept = container->read(homeViewModelProvider(first)).value();
    // Neither the late content nor the late follow answer may reach the status, the broadcast or
    // the cache.
    EXPECT_EQ(tagOf(kept.content), QStringLiteral("recommend"));
    EXPECT_EQ(status(), HomeRefreshStatus());
    EXPECT_EQ(followSequence(), 0);
    EXPECT_TRUE(cache->written.isEmpty());
    // The dropped member does nothing more.
    old.selectCategory(1);
    // The two requests are the first load and the refresh; the selection on the old member adds
    // none.
    EXPECT_EQ(repository->fetched.size(), 2);
}

TEST_F(HomeViewModelTest, TheRouterPreloadsOnlyTheSignedInHomeLocation)
{
    const Ref ref = container->read(probeRefProvider);
    // Lies below /home but is another page, so matching the beginning of the path would not be
    // enough.
    preloadHomeForRoute(ref, QStringLiteral("/home/hall-of-fame"));
    preloadHomeForRoute(ref, QStringLiteral("/discover"));
    drainEvents();
    EXPECT_TRUE(repository->fetched.isEmpty());

    // With the barrier up, even the right location loads nothing. Lowering it below makes the same
    // call start a request, so the barrier was what held it back.
    container->read(sessionTerminationBarrierProvider.notifier()).setState(true);
    preloadHomeForRoute(ref, QStringLiteral("/home"));
    drainEvents();
    EXPECT_TRUE(repository->fetched.isEmpty());

    container->read(sessionTerminationBarrierProvider.notifier()).setState(false);
    preloadHomeForRoute(ref, QStringLiteral("/home"));
    EXPECT_TRUE(waitUntil([&] { return repository->waiting(kRecommend); }));
}

TEST_F(HomeViewModelTest, TheRouterDoesNotPreloadWhileTheProfileIsIncomplete)
{
    // The step is part of the tokens, so the container made by SetUp() has to be replaced after
    // changing it.
    nextStep = QStringLiteral("complete_profile");
    container.reset();
    makeContainer();
    preloadHomeForRoute(container->read(probeRefProvider), QStringLiteral("/home"));
    drainEvents();
    EXPECT_TRUE(repository->fetched.isEmpty());
}

TEST_F(HomeViewModelTest, TheSignOutClearsTheAccountsCacheAndRebuildsTheTab)
{
    loadRecommend();
    drainEvents();
    ASSERT_TRUE(cache->entries.contains(QStringLiteral("42")));
    // A second account's entry shows that the clearing is limited to the account signing out.
    cache->entries.insert(QStringLiteral("43"), contentOf(QStringLiteral("other")));

    AccountStateRegistry registry;
    registerHomeAccountState(registry);
    const Ref ref = container->read(probeRefProvider);
    // The registry hands out the clearings as tasks, and each one is run to its end before the
    // cache is checked. The id is the number 42 here and the string "42" in the cache.
    for (QCoro::Task<> &clearing : registry.startCacheClearings(ref, 42))
        runTask(std::move(clearing));
    EXPECT_FALSE(cache->entries.contains(QStringLiteral("42")));
    EXPECT_TRUE(cache->entries.contains(QStringLiteral("43")));

    registry.invalidateAccountState(ref);
    // The entry of account 42 is gone by now, so the rebuilt tab has to load and ask the network
    // again.
    EXPECT_TRUE(value().isLoading());
    EXPECT_TRUE(waitUntil([&] { return repository->waiting(kRecommend); }));
}

TEST(HomeRefreshStatusTest, MovesBetweenItsStatesAndStartsOverForANewSession)
{
    TestEngine engine;
    ProviderContainer container(sessionOverrides(engine, std::nullopt));
    HomeRefreshStatusController &status = container.read(homeRefreshStatusProvider.notifier());
    // Reads the provider again on each call, so the comparisons see the current status.
    const auto now = [&] { return container.read(homeRefreshStatusProvider); };

    status.startRetainingPreviousCategory();
    status.fail(kCategoryFailed);
    EXPECT_EQ(now(), (HomeRefreshStatus{false, kCategoryFailed, true}));
    // Starting again clears the message but leaves the flag for the previous category standing.
    status.start();
    EXPECT_EQ(now(), (HomeRefreshStatus{true, std::nullopt, true}));
    status.fail(kRefreshFailed);
    // Finishing ends the refreshing without wiping the message of the failure just before it;
    // after the two calls the flag is down as well.
    status.finish();
    EXPECT_EQ(now(), (HomeRefreshStatus{false, kRefreshFailed, false}));
    status.succeed();
    EXPECT_EQ(now(), HomeRefreshStatus());

    // Left running on purpose, so the reset below has to come from the new session and not from a
    // finished refresh.
    status.start();
    container.read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"),
                    QStringLiteral("42"), SessionStore::Persist::No);
    EXPECT_EQ(now(), HomeRefreshStatus());
}

// The current user a test names, whatever the manager holds.
class FixedCurrentUser final : public OVCurrentUserController
{
public:
    explicit FixedCurrentUser(std::optional<OVUser> user)
        : m_user(std::move(user))
    {}

protected:
    // Replaces the manager's own choice of user, so a test can pair a session with a user that
    // does not match it.
    std::optional<OVUser> build() override { return m_user; }

private:
    std::optional<OVUser> m_user;
};

TEST(HomeViewerCreatorIdTest, IsTheSignedInUsersOwnPositiveCreatorId)
{
    struct Case
    {
        const char *name;
        bool signedIn;
        std::optional<QString> userId;
        std::optional<QString> creatorId;
        std::optional<qint64> expected;
    };
    const QString me = QStringLiteral("42");
    // The first case is the valid one and the others change one thing in it. The user's id must
    // equal the session's 42, and the creator id must be a whole number above 0, so "0" and "7a"
    // both give nothing.
    const Case cases[] = {
        {"own creator", true, me, QStringLiteral("7"), 7},
        {"signed out", false, me, QStringLiteral("7"), std::nullopt},
        {"no current user", true, std::nullopt, QStringLiteral("7"), std::nullopt},
        {"another user", true, QStringLiteral("43"), QStringLiteral("7"), std::nullopt},
        {"not a creator", true, me, std::nullopt, std::nullopt},
        {"zero", true, me, QStringLiteral("0"), std::nullopt},
        {"not a number", true, me, QStringLiteral("7a"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty when the case names no user id, which stands for a session whose user is not
        // known.
        std::optional<OVUser> user;
        if (c.userId) {
            OVUser::Fields fields;
            fields.id = *c.userId;
            fields.status = QStringLiteral("normal");
            fields.creatorId = c.creatorId;
            user = OVUser(fields);
        }
        std::optional<AuthTokenSnapshot> tokens;
        if (c.signedIn)
            tokens = AuthTokenSnapshot{QStringLiteral("a"), QStringLiteral("r"),
                                       QStringLiteral("entry_home"), me};
        // Made anew for each case and declared before the container, so it is still there when the
        // container is destroyed.
        TestEngine engine;
        std::vector<Override> overrides = sessionOverrides(engine, tokens);
        // Captures the user by value, so the factory does not depend on when the provider is first
        // built.
        overrides.push_back(ovCurrentUserProvider.overrideWith(
            [user] { return std::make_shared<FixedCurrentUser>(user); }));
        ProviderContainer container(std::move(overrides));
        EXPECT_EQ(container.read(homeViewerCreatorIdProvider), c.expected);
    }
}

} // namespace
