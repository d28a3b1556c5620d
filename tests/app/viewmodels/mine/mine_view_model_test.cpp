// The own profile holder on a scripted repository and the virtual clock:
// the first load's one retry, refreshes, publishes, and what belongs to
// which session.
#include "app/api/mine/mine_repository.h"
#include "app/api/mine/mine_repository_provider.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/session/account_state_registry.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/viewmodels/mine/mine_account_state.h"
#include "app/viewmodels/mine/mine_refresh_status.h"
#include "app/viewmodels/mine/mine_view_model.h"
#include "framework/async/shared_task.h"
#include "tests/app/services/offline/display_cache_fixture.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The defaults give the smallest useful profile: "phone" as its one sign-in method and an account
// number derived from the id, so 42 gives "sv_42".
MineProfile profileOf(qint64 id, qint64 version = 1, QString nickname = QStringLiteral("阿青"))
{
    MineProfile profile;
    profile.id = id;
    profile.profileVersion = version;
    profile.nickname = std::move(nickname);
    profile.sorvId = QStringLiteral("sv_%1").arg(id);
    profile.authProviders = {QStringLiteral("phone")};
    return profile;
}

// The status travels in the details, and it alone tells failures worth a retry, such as 503, from
// those that are not, such as 500.
ApiException serverFailure(int status)
{
    ApiException::Details details;
    details.statusCode = status;
    return ApiException(ApiExceptionType::server, QStringLiteral("服务器开小差了"), details);
}

// Every read waits until the test answers it.
class ScriptedMineRepository final : public MineRepository
{
public:
    // One recorded read: how stored copies were to be used, and the source that will complete it.
    // Calls are held by shared_ptr, so a test can keep an earlier one and answer it late.
    struct Call
    {
        StoredCopies stored;
        SharedTaskSource<MineProfile> answer;
    };

    // Not a coroutine itself: it records the call at once and then returns a task that stays
    // suspended until the test answers that call. count() therefore rises as soon as a load asks.
    QCoro::Task<MineProfile> fetchDisplayProfile(StoredCopies stored) override
    {
        auto call = std::make_shared<Call>();
        call->stored = stored;
        calls.append(call);
        return awaitAnswer(call->answer.task());
    }
    QCoro::Task<> logout() override { co_return; }

    int count() const { return int(calls.size()); }
    bool waiting() const { return !calls.isEmpty() && !calls.last()->answer.isDone(); }
    // Goes to the newest call, so at least one read must have been made. An older call has to be
    // answered through its own entry in calls.
    void answer(MineProfile profile) { calls.last()->answer.setValue(std::move(profile)); }
    void fail(const ApiException &error)
    {
        calls.last()->answer.setError(std::make_exception_ptr(error));
    }
    // Ends whatever still waits, so no suspended load outlives the test.
    void cancelAll()
    {
        for (const auto &call : calls)
            call->answer.setError(std::make_exception_ptr(
                ApiException(ApiExceptionType::cancelled, QStringLiteral("test over"))));
    }

    QList<std::shared_ptr<Call>> calls;

private:
    // Static, with the task taken by value: the coroutine frame then holds its own copy and
    // depends on neither the repository nor the call record.
    static QCoro::Task<MineProfile> awaitAnswer(SharedTask<MineProfile> answer)
    {
        co_return co_await answer;
    }
};

// Records the updates and lets a test decide when and how a save ends, which is needed to see the
// state in between.
class ScriptedMineAccountRepository final : public MineAccountRepository
{
public:
    QCoro::Task<MineProfile> updateProfileVersioned(MineProfileUpdate update) override
    {
        updates.append(update);
        return awaitAnswer(saved.task());
    }
    QCoro::Task<> blockUser(QString, QString, std::optional<CancellationToken>) override
    {
        co_return;
    }

    QList<MineProfileUpdate> updates;
    // Shared by all saves of a test, so it can be answered once and every save waits on the same
    // result.
    SharedTaskSource<MineProfile> saved;

private:
    static QCoro::Task<MineProfile> awaitAnswer(SharedTask<MineProfile> answer)
    {
        co_return co_await answer;
    }
};

// Hands a test the Ref the sign-out's steps get.
const Provider<Ref> signOutRefProvider([](Ref &ref) { return ref; });

// The snapshot takes the next step before the user id, the reverse of the parameters here. Both
// are strings, so swapped values would still compile.
AuthTokenSnapshot tokensFor(const QString &userId, const QString &nextStep)
{
    return AuthTokenSnapshot{QStringLiteral("access"), QStringLiteral("refresh"), nextStep, userId};
}

// Builds the view model on scripted repositories and a container of its own. The usual course is
// loaded(), an action, settle() to let it run, and an answer followed by another settle(). The
// state is read from the container afresh each time, so each check sees the current value.
class MineViewModelTest : public DisplayCacheTest
{
protected:
    ~MineViewModelTest() override
    {
        // Reads and a save may still be suspended when a test ends. They are finished and settled
        // here because the body runs before the members are destroyed, while the container they
        // resume into still exists.
        repository->cancelAll();
        accounts->saved.setError(std::make_exception_ptr(
            ApiException(ApiExceptionType::cancelled, QStringLiteral("test over"))));
        settle();
    }

    // Signed in as 42 with onboarding done, unless told otherwise.
    void start(const QString &nextStep = QStringLiteral("entry_home"),
               std::shared_ptr<PrimaryPageCache> display = nullptr)
    {
        // Replaces what would reach the outside: the messenger, the clock, the stored sign-in and
        // both repositories. With the virtual clock, the 300 ms wait for the retry passes only
        // when a test advances it.
        std::vector<Override> overrides = {
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            clockProvider.overrideWithValue(sharedClock()),
            initialAuthTokensProvider.overrideWithValue(
                std::optional<AuthTokenSnapshot>(tokensFor(QStringLiteral("42"), nextStep))),
            mineRepositoryProvider.overrideWithValue(std::shared_ptr<MineRepository>(repository)),
            mineAccountRepositoryProvider.overrideWithValue(
                std::shared_ptr<MineAccountRepository>(accounts)),
        };
        // Only the test on stale copies passes a cache; otherwise the provider keeps its default.
        if (display)
            overrides.push_back(primaryPageCacheProvider.overrideWithValue(display));
        container.emplace(std::move(overrides));
        // The callback is empty because the tests read the state directly. The subscription is
        // there to keep the provider in use, as a page on screen would.
        listening =
            container->listen(mineViewModelProvider, [](const AsyncValue<MineProfile> &) {});
        statusListening =
            container->listen(mineRefreshStatusProvider, [](const MineRefreshStatus &) {});
        settle();
    }
    // Lets one test begin again with a clean container. It also works before the first start, when
    // there are no calls and no container yet.
    void stop()
    {
        repository->cancelAll();
        settle();
        // The subscriptions go before the container they came from.
        listening = {};
        statusListening = {};
        container.reset();
        // count() looks at this list, so it must be emptied for the next start to count from zero.
        repository->calls.clear();
    }
    // Starts and answers the first read with `profile`.
    void loaded(const MineProfile &profile = profileOf(42, 5))
    {
        start();
        // ASSERT macros return without a value, so a helper that uses them has to be void.
        ASSERT_EQ(repository->count(), 1);
        repository->answer(profile);
        settle();
        ASSERT_TRUE(state().hasValue());
    }

    AsyncValue<MineProfile> state() { return container->read(mineViewModelProvider); }
    MineViewModel &model() { return container->read(mineViewModelProvider.notifier()); }
    MineRefreshStatus status() { return container->read(mineRefreshStatusProvider); }
    SessionStore &sessions() { return container->read(sessionStoreProvider.notifier()); }
    MineSessionKey key() { return container->read(mineSessionKeyProvider); }
    std::optional<OVUser> cachedUser()
    {
        return container->read(ovUserManagerProvider)->currentUser();
    }
    // Signs in with other tokens and onboarding finished, then settles, so the first read of the
    // new session is already waiting on return.
    void signInAs(const QString &userId)
    {
        sessions().setSession(QStringLiteral("access-2"), QStringLiteral("refresh-2"),
                              QStringLiteral("entry_home"), userId);
        settle();
    }

    std::shared_ptr<ScriptedMineRepository> repository = std::make_shared<ScriptedMineRepository>();
    std::shared_ptr<ScriptedMineAccountRepository> accounts =
        std::make_shared<ScriptedMineAccountRepository>();
    std::optional<ProviderContainer> container;
    // The subscriptions are declared after the container, so they are released first on
    // destruction as well.
    ProviderSubscription listening;
    ProviderSubscription statusListening;
};

// The times are exact on the virtual clock: nothing after 299 ms, the second read at 300 ms. When
// that fails too, another full second brings no third read and the error is shown.
TEST_F(MineViewModelTest, APassingFailureOfTheFirstLoadIsTriedOnceMoreAfter300ms)
{
    start();
    ASSERT_EQ(repository->count(), 1);
    // The first load may be served from stored copies; a refresh, tested further down, must skip
    // them.
    EXPECT_EQ(repository->calls[0]->stored, StoredCopies::Serve);
    repository->fail(serverFailure(503));
    settle();
    advance(299ms);
    EXPECT_EQ(repository->count(), 1) << "not before 300 ms";
    advance(1ms);
    ASSERT_EQ(repository->count(), 2);
    repository->fail(serverFailure(503));
    settle();
    advance(1s);
    EXPECT_EQ(repository->count(), 2) << "one retry only";
    ASSERT_TRUE(state().hasError());
    EXPECT_FALSE(state().isLoading());
    EXPECT_EQ(mineErrorTitle(state().error()), QStringLiteral("个人资料暂时没有加载出来"));
}

// A gateway status, a lost connection or a timeout may pass by itself and is worth a second read.
// A plain 500, a business refusal or a missing sign-in would only fail again, so it is shown at
// once.
TEST_F(MineViewModelTest, OnlyPassingFailuresAreRetried)
{
    struct Case
    {
        const char *name;
        ApiException failure;
        int requests;
    };
    const Case cases[] = {
        {"502", serverFailure(502), 2},
        {"504", serverFailure(504), 2},
        {"connection", ApiException(ApiExceptionType::connection, QStringLiteral("网络")), 2},
        {"timeout", ApiException(ApiExceptionType::timeout, QStringLiteral("超时")), 2},
        {"500", serverFailure(500), 1},
        {"business", ApiException(ApiExceptionType::business, QStringLiteral("账号异常")), 1},
        {"unauthorized", ApiException(ApiExceptionType::unauthorized, QStringLiteral("请登录")), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a first load of its own, since the retry belongs to that load alone.
        stop();
        start();
        repository->fail(c.failure);
        settle();
        advance(300ms);
        EXPECT_EQ(repository->count(), c.requests);
        // Where a second read is expected it is also answered, which shows that the retry can end
        // in a value and not just that it was sent.
        if (c.requests == 2) {
            repository->answer(profileOf(42));
            settle();
            EXPECT_TRUE(state().hasValue());
        } else {
            EXPECT_TRUE(state().hasError());
        }
    }
}

// The session belongs to 42 and the answer to 7. The mismatch becomes a business failure, which is
// not retried, and the stranger's profile reaches neither the page nor the current user.
TEST_F(MineViewModelTest, AnotherAccountsProfileIsRefused)
{
    start();
    repository->answer(profileOf(7));
    settle();
    advance(1s);
    EXPECT_EQ(repository->count(), 1);
    ASSERT_TRUE(state().hasError());
    const ApiException *error = state().errorAs<ApiException>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->type(), ApiExceptionType::business);
    EXPECT_EQ(error->message(), QStringLiteral("个人资料账号不匹配，请重新加载"));
    EXPECT_FALSE(cachedUser().has_value());
}

// Before onboarding ends the state stays loading, not failed, and no read is made even on request.
// The load starts by itself once the session moves on to "entry_home".
TEST_F(MineViewModelTest, TheFirstLoadWaitsForOnboardingToFinish)
{
    start(QStringLiteral("complete_profile"));
    advance(1s);
    EXPECT_EQ(repository->count(), 0);
    EXPECT_TRUE(state().isLoading());
    model().refresh();
    settle();
    EXPECT_EQ(repository->count(), 0) << "a refresh asks nothing either";

    // No user id is passed this time, and the profile of 42 is accepted all the same.
    sessions().setSession(QStringLiteral("access"), QStringLiteral("refresh"),
                          QStringLiteral("entry_home"));
    settle();
    ASSERT_EQ(repository->count(), 1);
    repository->answer(profileOf(42));
    settle();
    EXPECT_EQ(state().value().id, 42);
}

TEST_F(MineViewModelTest, ALoadedProfileIsCopiedToTheCurrentUser)
{
    loaded(profileOf(42, 5, QStringLiteral("星河")));
    // The copy is made by a task of its own, so the test waits for it instead of reading straight
    // after the load.
    ASSERT_TRUE(waitUntil([&] { return cachedUser().has_value(); }));
    EXPECT_EQ(cachedUser()->nickname(), QStringLiteral("星河"));
    EXPECT_EQ(cachedUser()->profileVersion(), 5);
}

// The cache is prepared in two runs: the first stores a good copy, the second shows it while its
// check fails, which marks the section as stale. A profile that loads from then on may be old, so
// it appears on the page but is not handed to the current user.
TEST_F(MineViewModelTest, AStaleMineSectionIsNotCopiedToTheCurrentUser)
{
    // The previous run stored a copy; this run shows it while its
    // revalidation keeps failing, so "mine" is stale.
    const QString key = QStringLiteral("[\"/me\",{}]");
    const QString mine = QStringLiteral("mine");
    ScriptedSource first(clock);
    first.standing(Json{{"id", "42"}});
    auto earlier = run();
    loadNow(earlier, key, first, mine);
    earlier->dispose();
    auto display = run();
    ScriptedSource failing(clock);
    // Two timeouts are queued, so that a repeated attempt fails as well and the section stays
    // stale.
    failing.thenFail(timeoutFailure());
    failing.thenFail(timeoutFailure());
    loadNow(display, key, failing, mine);
    settle();
    ASSERT_EQ(display->staleSections(), QSet<QString>{mine});

    // The view model must get this very cache object, because it carries the stale mark.
    start(QStringLiteral("entry_home"), display);
    repository->answer(profileOf(42, 5));
    settle();
    ASSERT_TRUE(state().hasValue());
    // Anything the manager would do has had its chance.
    advance(1s);
    // An absence can only be checked after a wait; right after the load the copy might simply not
    // have happened yet.
    EXPECT_FALSE(cachedUser().has_value());
    display->dispose();
}

// A failed refresh never takes away the value that is held. What differs is the report: a
// background failure leaves no trace, while a foreground one leaves a notice in the status.
TEST_F(MineViewModelTest, ForegroundAndBackgroundRefreshFailures)
{
    loaded();
    // A copy to compare with after both failures.
    const MineProfile held = state().value();

    model().refresh(true);
    settle();
    EXPECT_FALSE(status().isRefreshing) << "a background refresh shows nothing";
    ASSERT_EQ(repository->count(), 2);
    // A refresh asks for current data, so a stored copy must not answer it.
    EXPECT_EQ(repository->calls[1]->stored, StoredCopies::Skip);
    repository->fail(ApiException(ApiExceptionType::connection, QStringLiteral("网络")));
    settle();
    EXPECT_EQ(state().value(), held);
    EXPECT_EQ(status(), MineRefreshStatus());

    // The probe keeps the task, so the test can see later that it ended and how.
    TaskProbe<void> foreground(model().refresh());
    settle();
    EXPECT_TRUE(status().isRefreshing);
    // One refresh at a time.
    model().refresh();
    model().refresh(true);
    settle();
    // The first load, the background refresh and one foreground refresh make three. The two
    // further calls, one of each kind, were dropped while that refresh was running.
    ASSERT_EQ(repository->count(), 3);
    repository->fail(ApiException(ApiExceptionType::connection, QStringLiteral("网络")));
    settle();
    ASSERT_TRUE(foreground.done());
    // The task ends normally although the read failed. Callers learn of the failure through the
    // status, not through an exception.
    EXPECT_FALSE(foreground.failed());
    EXPECT_EQ(state().value(), held);
    EXPECT_FALSE(state().hasError());
    EXPECT_EQ(status(), (MineRefreshStatus{false, QStringLiteral("刷新失败，当前展示上次内容")}));

    // A success clears the notice.
    model().refresh();
    settle();
    repository->answer(profileOf(42, 6, QStringLiteral("新名字")));
    settle();
    EXPECT_EQ(state().value().nickname, QStringLiteral("新名字"));
    EXPECT_EQ(status(), MineRefreshStatus());
}

// With no value to fall back on, the newest failure becomes the state: the business error gives
// way to the timeout and its title. A notice about still showing earlier content would be untrue
// here, so the status stays empty.
TEST_F(MineViewModelTest, ARefreshWithoutAValueEndsInTheError)
{
    start();
    repository->fail(ApiException(ApiExceptionType::business, QStringLiteral("账号异常")));
    settle();
    ASSERT_TRUE(state().hasError());

    model().refresh();
    settle();
    ASSERT_EQ(repository->count(), 2);
    repository->fail(ApiException(ApiExceptionType::timeout, QStringLiteral("超时")));
    settle();
    EXPECT_EQ(mineErrorTitle(state().error()), QStringLiteral("个人资料加载得有点慢"));
    EXPECT_EQ(status(), MineRefreshStatus()) << "finished, with no notice over an error card";
}

// The answer carries version 4 while 5 is held, so it is ignored. The refresh still counts as
// finished without a notice, because the read itself worked.
TEST_F(MineViewModelTest, AnOlderProfileNeverReplacesTheHeldOne)
{
    loaded(profileOf(42, 5, QStringLiteral("新")));
    model().refresh();
    settle();
    repository->answer(profileOf(42, 4, QStringLiteral("旧")));
    settle();
    EXPECT_EQ(state().value().profileVersion, 5);
    EXPECT_EQ(state().value().nickname, QStringLiteral("新"));
    EXPECT_EQ(status(), MineRefreshStatus());
}

// The refresh starts first and the publish overtakes it. Its answer is dropped although its
// version 9 is above the published 6, so it is the publish in between that decides, not the
// version number.
TEST_F(MineViewModelTest, APublishBeatsASlowerRefresh)
{
    loaded(profileOf(42, 5));
    model().refresh();
    settle();
    model().applySorvId(QStringLiteral("sv_new"), 6, key());
    EXPECT_EQ(state().value().sorvId, QStringLiteral("sv_new"));
    EXPECT_EQ(status(), MineRefreshStatus()) << "a publish ends the refreshing state";

    repository->answer(profileOf(42, 9, QStringLiteral("慢")));
    settle();
    EXPECT_EQ(state().value().sorvId, QStringLiteral("sv_new"));
    EXPECT_EQ(state().value().profileVersion, 6);

    // A number for another session key changes nothing.
    MineSessionKey other = key();
    // A different generation stands for another session, even with the same account. Version 7
    // would be newer, but the key is compared as well.
    ++other.generation;
    model().applySorvId(QStringLiteral("sv_other"), 7, other);
    EXPECT_EQ(state().value().sorvId, QStringLiteral("sv_new"));
}

// While the save is under way the state is loading and has a value at the same time, so the page
// can keep showing version 5. The answer then replaces it and is passed on to the current user.
TEST_F(MineViewModelTest, ASavePublishesTheSavedProfile)
{
    loaded(profileOf(42, 5));
    MineProfileUpdate update;
    update.nickname = QStringLiteral("新名字");
    update.expectedVersion = 5;
    TaskProbe<MineProfile> saving(model().updateProfileDetails(update));
    settle();
    // The update must reach the repository unchanged, with the version it was based on.
    ASSERT_EQ(accounts->updates, QList<MineProfileUpdate>{update});
    EXPECT_TRUE(state().isLoading());
    EXPECT_EQ(state().value().profileVersion, 5) << "loading keeps the previous value";

    accounts->saved.setValue(profileOf(42, 6, QStringLiteral("新名字")));
    settle();
    ASSERT_TRUE(saving.done());
    EXPECT_EQ(state().value().nickname, QStringLiteral("新名字"));
    EXPECT_FALSE(state().isLoading());
    ASSERT_TRUE(waitUntil([&] { return cachedUser() && cachedUser()->profileVersion() == 6; }));
}

// The error and the previous value stand side by side: the caller's task fails, and the page still
// has version 5 to show.
TEST_F(MineViewModelTest, AFailedSaveKeepsThePreviousValueBesideTheError)
{
    loaded(profileOf(42, 5));
    TaskProbe<MineProfile> saving(model().updateProfileDetails(MineProfileUpdate{}));
    settle();
    accounts->saved.setError(std::make_exception_ptr(
        ApiException(ApiExceptionType::business, QStringLiteral("资料已在其他设备修改"),
                     ApiException::Details{.code = 40904})));
    settle();
    ASSERT_TRUE(saving.failed());
    EXPECT_TRUE(state().hasError());
    EXPECT_EQ(state().value().profileVersion, 5);
}

// The answer arrives after the session has ended. The caller still gets its result, but the
// profile must not enter the state or the current user of a session that is over.
TEST_F(MineViewModelTest, ASaveFinishingAfterSignOutPublishesAndCachesNothing)
{
    loaded(profileOf(42, 5, QStringLiteral("旧")));
    ASSERT_TRUE(waitUntil([&] { return cachedUser().has_value(); }));
    TaskProbe<MineProfile> saving(model().updateProfileDetails(MineProfileUpdate{}));
    settle();

    sessions().clear();
    settle();
    accounts->saved.setValue(profileOf(42, 6, QStringLiteral("新")));
    settle();
    advance(1s);
    ASSERT_TRUE(saving.done());
    EXPECT_FALSE(saving.failed()) << "the save itself went through";
    // Either no value or an old one is acceptable after the sign-out; only the late name is ruled
    // out.
    if (const MineProfile *shown = state().valueOrNull()) {
        EXPECT_NE(shown->nickname, QStringLiteral("新"));
    }
    ASSERT_TRUE(cachedUser().has_value());
    // The current user keeps the copy made before the sign-out, which shows that the late save did
    // not overwrite it.
    EXPECT_EQ(cachedUser()->nickname(), QStringLiteral("旧"));
    EXPECT_EQ(repository->count(), 1) << "signed out, nothing is read";
}

// A confirmed binding is remembered beside the profile and added again to each answer, so a
// service that still reports only "phone" does not make "weixin" disappear.
TEST_F(MineViewModelTest, AConfirmedBindingLastsForTheSession)
{
    loaded(profileOf(42, 5));
    model().applyConfirmedProviderBinding(QStringLiteral("weixin"), key());
    EXPECT_EQ(state().value().authProviders, (QStringList{"phone", "weixin"}));

    // The service has not caught up yet.
    model().refresh();
    settle();
    repository->answer(profileOf(42, 5));
    settle();
    EXPECT_EQ(state().value().authProviders, (QStringList{"phone", "weixin"}));

    // The next session starts without it.
    sessions().clear();
    settle();
    signInAs(QStringLiteral("42"));
    // The first load, the refresh and the first load of the new session. The account is the same,
    // yet the binding is forgotten, because it belongs to the session and not to the user.
    ASSERT_EQ(repository->count(), 3);
    repository->answer(profileOf(42, 5));
    settle();
    EXPECT_EQ(state().value().authProviders, QStringList{"phone"});
}

// The first read is still open when the account changes. Its answer for 42 must not fill the state
// of 43, which stays loading until its own read is answered.
TEST_F(MineViewModelTest, AnAccountSwitchDropsTheLoadOfTheAccountBefore)
{
    start();
    ASSERT_EQ(repository->count(), 1);
    // Kept aside because answer() reaches the newest call only, and after the switch that is the
    // read for 43.
    const auto first = repository->calls[0];

    signInAs(QStringLiteral("43"));
    ASSERT_EQ(repository->count(), 2);
    first->answer.setValue(profileOf(42, 9, QStringLiteral("上一个")));
    settle();
    EXPECT_TRUE(state().isLoading());
    repository->answer(profileOf(43, 1, QStringLiteral("下一个")));
    settle();
    EXPECT_EQ(state().value().id, 43);
    EXPECT_EQ(state().value().nickname, QStringLiteral("下一个"));
}

// The application is put into the held profile at once and the offer to apply is withdrawn with
// it, so the page cannot invite a second one.
TEST_F(MineViewModelTest, AnApplicationIsShownAtOnceAndEndsTheOfferToApply)
{
    MineProfile profile = profileOf(42, 5);
    profile.capabilities.canApplyCreator = true;
    loaded(profile);
    model().refresh();
    settle();

    MineCreatorApplication application;
    application.status = QStringLiteral("pending");
    application.id = QStringLiteral("app-1");
    model().applyCreatorApplication(application);
    EXPECT_EQ(state().value().creatorApplication, application);
    EXPECT_FALSE(state().value().capabilities.canApplyCreator);

    // Not a publish: the refresh under way still lands.
    repository->answer(profileOf(42, 6, QStringLiteral("刷新后")));
    settle();
    // Unlike applySorvId, this change leaves the running refresh valid, so its answer with version
    // 6 replaces the profile.
    EXPECT_EQ(state().value().nickname, QStringLiteral("刷新后"));
}

// Follows the order of a sign-out: the barrier goes up first, then the account state is
// invalidated. The other way round, the rebuilt view model could start a new read for the account
// that is leaving.
TEST_F(MineViewModelTest, TheSignOutDropsTheProfileAndTheStatus)
{
    loaded();
    TaskProbe<void> refreshing(model().refresh());
    settle();
    ASSERT_TRUE(status().isRefreshing);

    AccountStateRegistry registry;
    registerMineAccountState(registry);
    container->read(sessionTerminationBarrierProvider.notifier()).setState(true);
    const Ref ref = container->read(signOutRefProvider);
    registry.invalidateAccountState(ref);
    settle();
    EXPECT_EQ(status(), MineRefreshStatus());
    // The view model was built anew and waits. With the barrier up it makes no request, so the
    // count stays at the first load and the refresh.
    EXPECT_TRUE(state().isLoading());
    repository->answer(profileOf(42, 9, QStringLiteral("迟到")));
    settle();
    // The refresh begun before the sign-out must still come to an end, even though its answer is
    // thrown away.
    EXPECT_TRUE(refreshing.done());
    if (const MineProfile *shown = state().valueOrNull()) {
        EXPECT_NE(shown->nickname, QStringLiteral("迟到"));
    }
    EXPECT_EQ(repository->count(), 2);
}

// A follow changes a count in the profile, so it sets off a background read with no refreshing
// sign. Only a follow under the current session key does so; the raised generation in the first
// publish is ignored.
TEST_F(MineViewModelTest, AFollowOfTheSessionReloadsTheCountsQuietly)
{
    loaded(profileOf(42, 5));
    CreatorFollowCoordinator &follows =
        container->read(creatorFollowCoordinatorProvider.notifier());
    MineSessionKey other = key();
    ++other.generation;
    follows.publish(7, other, true, 10);
    settle();
    EXPECT_EQ(repository->count(), 1) << "another session's follow";

    follows.publish(7, key(), true, 10);
    settle();
    ASSERT_EQ(repository->count(), 2);
    EXPECT_FALSE(status().isRefreshing);
    // The version is still 5, the same as the held one, and the answer is taken. Only an older
    // version is refused, so counts can change without a new version.
    MineProfile counted = profileOf(42, 5);
    counted.stat.followingCreators = 1;
    repository->answer(counted);
    settle();
    EXPECT_EQ(state().value().stat.followingCreators, 1);
}

// The connection, the timeout and the lost sign-in have titles of their own. Server and business
// failures share the general one, and so does an exception that is no ApiException at all.
TEST(MineErrorTitle, NamesTheKindOfFailure)
{
    struct Case
    {
        std::exception_ptr error;
        QString title;
    };
    const auto api = [](ApiExceptionType type) {
        return std::make_exception_ptr(ApiException(type, QStringLiteral("x")));
    };
    const Case cases[] = {
        {api(ApiExceptionType::connection), QStringLiteral("网络似乎有些波动")},
        {api(ApiExceptionType::timeout), QStringLiteral("个人资料加载得有点慢")},
        {api(ApiExceptionType::unauthorized), QStringLiteral("登录状态已失效")},
        {api(ApiExceptionType::server), QStringLiteral("个人资料暂时没有加载出来")},
        {api(ApiExceptionType::business), QStringLiteral("个人资料暂时没有加载出来")},
        {std::make_exception_ptr(std::runtime_error("x")),
         QStringLiteral("个人资料暂时没有加载出来")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mineErrorTitle(c.error), c.title);
}

} // namespace
