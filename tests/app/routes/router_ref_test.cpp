/*
 * Exercises the app's redirects through the real router provider: the intro guide, sign-in,
 * onboarding, share links, companion pages and the home tab. A test sets up the tokens and the
 * scripted answers, calls start(), then navigates or changes the session and reads where the
 * router ended up. Changing the account replaces the router, so the fixture fetches the current
 * one again on each access and swaps the view when it differs. Time runs on a virtual clock, which
 * lets a companion check be held open while something else happens.
 */
#include "app/api/client/network_client_provider.h"
#include "app/api/companion/companion_providers.h"
#include "app/api/home/home_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/routes/router_ref.h"
#include "app/session/session_store.h"
#include "app/stores/companion/pending_companion_destination.h"
#include "app/stores/intro/intro_guide_store.h"
#include "app/stores/share/pending_share_link.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/support/no_service.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// What the companion status answers, and how often it was loaded.
struct CompanionScript
{
    // Null until start() sets it; it is read only when delay is positive.
    VirtualClock *clock = nullptr;
    int loads = 0;
    CompanionStatus status;
    bool fails = false;
    std::chrono::milliseconds delay{0};
};

// The load is counted before anything else, so delayed and failing loads count too. The script is
// taken by value: the coroutine keeps its own share of it across the sleep. Failure and status are
// read after the sleep, so a test can still change them while a load is waiting.
QCoro::Task<CompanionStatus> scriptedStatus(std::shared_ptr<CompanionScript> script)
{
    ++script->loads;
    if (script->delay > 0ms)
        co_await script->clock->sleep(script->delay);
    if (script->fails)
        throw ApiException(ApiExceptionType::connection,
                           QStringLiteral("网络连接失败，请检查网络设置"));
    co_return script->status;
}

// Notes which home categories were asked for; every request fails at once.
class RecordingHomeRepository final : public HomeRepository
{
public:
    QStringList fetched;

    // Not a coroutine itself, so the category is noted during the call, before the task is
    // awaited.
    QCoro::Task<HomeContent> fetchHome(QString categoryKey) override
    {
        fetched.append(categoryKey);
        return refused<HomeContent>();
    }
    QCoro::Task<HomeFollowState> setCreatorFollow(qint64, bool) override
    {
        return refused<HomeFollowState>();
    }

private:
    // The co_return is never reached, but it makes this a coroutine. The exception is thus stored
    // in the task and thrown where it is awaited, instead of escaping from the call itself.
    template <typename T> static QCoro::Task<T> refused()
    {
        throw ApiException(ApiExceptionType::business, QStringLiteral("不可用"));
        co_return T();
    }
};

// The tokens are derived from the user id, "a-42" and "r-42" for 42, so two accounts never share
// them.
AuthTokenSnapshot signedIn(const QString &userId = QStringLiteral("42"),
                           const QString &nextStep = QStringLiteral("entry_home"))
{
    return AuthTokenSnapshot{QStringLiteral("a-") + userId, QStringLiteral("r-") + userId, nextStep,
                             userId};
}

// The app's router provider in a container of its own, its pages on screen.
class RouterRefTest : public VirtualClockTest
{
protected:
    // No tokens means starting signed out. An introVersion of 0 stands for a guide not yet seen
    // and leads to /intro; the default of 1 gets past it.
    void start(std::optional<AuthTokenSnapshot> tokens, int introVersion = 1)
    {
        script->clock = &clock;
        // The clock is wrapped without ownership, since it belongs to the fixture. The script and
        // the home repository are captured as shared pointers, so the providers and the test look
        // at the same objects.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            clockProvider.overrideWithValue(
                std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)),
            initialAuthTokensProvider.overrideWithValue(tokens),
            initialIntroGuideVersionProvider.overrideWithValue(introVersion),
            // The pages on screen ask the service; none answers here.
            apiBaseUrlProvider.overrideWithValue(noServiceApiBaseUrl()),
            companionStatusProvider.overrideWith([s = script](Ref) { return scriptedStatus(s); }),
            homeRepositoryProvider.overrideWith(
                [h = home](Ref &) { return std::static_pointer_cast<HomeRepository>(h); }),
        });
        host = std::make_unique<ProviderScope>(*container);
        // Each new router's pages go on screen in the turn they are built, as in the app.
        keep = container->listen(
            routerRefProvider, [this](const std::shared_ptr<AppRouter> &) { app(); },
            Fire::Immediately);
        // Lets the first navigation and its redirects finish before the test looks at anything.
        settle();
    }

    // The pages go first, while their router still exists. The subscription is closed next,
    // because its listener calls app(), which would put a view into the host that has just been
    // reset.
    ~RouterRefTest() override
    {
        host.reset();
        keep.close();
    }

    // Returns the current router and replaces the view if it is a new one. The listener and the
    // tests both come through here, and the comparison makes the second call do nothing. shown is
    // set before the view is built, so a nested call during that does not build another.
    std::shared_ptr<AppRouter> app()
    {
        auto current = container->read(routerRefProvider);
        if (current != shown) {
            shown = current;
            host->setChild(new RouterView(current->router(), host.get()));
        }
        return current;
    }
    // The pointer is good only until the account changes, so fetch it again after such a change
    // instead of keeping it.
    Router *router() { return app()->router(); }
    // Settles first and fetches the router afterwards, so the answer comes from the router that is
    // current once redirects are done.
    QString location()
    {
        settle();
        return router()->location();
    }
    // Returns where the navigation ended, which after a redirect is not the place asked for.
    QString go(const QString &where)
    {
        router()->go(where);
        return location();
    }
    SessionStore &session() { return container->read(sessionStoreProvider.notifier()); }

    TestEngine engine;
    std::shared_ptr<CompanionScript> script = std::make_shared<CompanionScript>();
    std::shared_ptr<RecordingHomeRepository> home = std::make_shared<RecordingHomeRepository>();
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<ProviderScope> host;
    ProviderSubscription keep;
    std::shared_ptr<AppRouter> shown;
};

TEST_F(RouterRefTest, CompletingTheGuideReRunsTheRedirectOnTheSameRouter)
{
    start(std::nullopt, 0);
    const auto first = app();
    EXPECT_EQ(location(), "/intro");
    // Until the guide is completed even the sign-in page is out of reach.
    EXPECT_EQ(go("/login"), "/intro");

    runTask(container->read(introGuideStoreProvider.notifier()).complete());
    EXPECT_EQ(location(), "/login");
    EXPECT_EQ(app(), first) << "no new router for the guide";
    // The rule is now reversed: the finished guide can't be opened again, while the legal pages
    // are open without signing in.
    EXPECT_EQ(go("/intro"), "/login");
    EXPECT_EQ(go("/legal/user-policy"), "/legal/user-policy");
}

TEST_F(RouterRefTest, ANewSessionIdentityBuildsANewRouter)
{
    start(std::nullopt);
    // Holding the old router keeps it from being freed, so it can still be asked whether it is
    // alive and its address can't be reused by the new one.
    const auto signedOut = app();
    EXPECT_EQ(location(), "/login");

    session().setSession("a1", "r1", QStringLiteral("complete_profile"), QStringLiteral("7"));
    const auto onboarding = app();
    EXPECT_NE(onboarding, signedOut);
    EXPECT_FALSE(signedOut->isAlive());
    EXPECT_EQ(onboarding->identity().userId, "7");
    EXPECT_EQ(location(), "/onboarding/profile");

    // The profile is done: same account, same generation, the redirect moves on.
    session().setSession("a1", "r1", QStringLiteral("entry_home"), QStringLiteral("7"));
    EXPECT_EQ(app(), onboarding);
    EXPECT_EQ(go("/onboarding/interests"), "/home");
    // New tokens must not count as a new identity, or each rotation would throw away the open
    // pages.
    session().setSession("a2", "r2", QStringLiteral("entry_home")); // a token rotation
    EXPECT_EQ(app(), onboarding);

    session().setSession("b1", "b2", QStringLiteral("entry_home"), QStringLiteral("8"));
    EXPECT_NE(app(), onboarding) << "another account";
    EXPECT_EQ(location(), "/home");

    session().clear();
    EXPECT_EQ(location(), "/login");
}

TEST_F(RouterRefTest, AShareLinkOpenedSignedOutOpensAsOneSegmentAfterSignIn)
{
    start(std::nullopt);
    // Encoded, the link is /s/a%2F..%2Fhome%3Fx%3D1%23y. Left raw, its slashes would split it into
    // several segments, and the rest would be taken for a query and a fragment.
    const QString link = "/s/" + QUrl::toPercentEncoding("a/../home?x=1#y", "");
    EXPECT_EQ(go(link), "/login") << "the share page sends a signed-out user to sign-in";
    EXPECT_EQ(container->read(pendingShareLinkProvider)->token(), "a/../home?x=1#y");

    session().setSession("a1", "r1", QStringLiteral("entry_home"), QStringLiteral("42"));
    // The location keeps the encoded form, while the pending token and the path parameter hold the
    // decoded one. Decoding too early would send the user to another path.
    EXPECT_EQ(location(), link);
    EXPECT_EQ(router()->currentState()->pattern, "/s/:share_token");
    EXPECT_EQ(router()->currentState()->pathParameter("share_token"), "a/../home?x=1#y");
}

TEST_F(RouterRefTest, AMalformedNumericIdLeadsHome)
{
    start(signedIn());
    EXPECT_EQ(go("/posts/12"), "/posts/12");
    EXPECT_EQ(go("/posts/twelve"), "/home");
    EXPECT_EQ(go("/creators/3?chat_user_id=x"), "/creators/3?chat_user_id=x")
        << "numeric queries are read leniently by the page";
    // 1e3 is a number in scientific notation but not a row of decimal digits, so it counts as
    // malformed.
    EXPECT_EQ(go("/chat-groups/1e3/settings"), "/home");
}

TEST_F(RouterRefTest, ACompanionLocationIsJudgedByAFreshStatus)
{
    script->status = CompanionStatus{true, true, true, "none"};
    start(signedIn());
    settle();
    // Starting may load the status by itself, so the checks below count from here and not from
    // zero.
    const int atStart = script->loads;

    EXPECT_EQ(go("/companion/bookings"), "/companion/bookings");
    EXPECT_EQ(script->loads, atStart + 1) << "loaded again for the new location";
    // A refresh runs the redirect again without changing the location, which must not cost another
    // load.
    router()->refresh();
    EXPECT_EQ(location(), "/companion/bookings");
    EXPECT_EQ(script->loads, atStart + 1) << "the same location is not judged anew";

    script->status = CompanionStatus{false, true, false, "none"};
    EXPECT_EQ(go("/companion/demands/new"), "/companion/bookings")
        << "sales are closed; past orders stay";
    script->status = CompanionStatus{false, false, false, "none"};
    EXPECT_EQ(go("/companion"), "/home");
    // A clear refusal leaves nothing behind, unlike a status that could not be read, which keeps
    // the location for later.
    EXPECT_EQ(container->read(pendingCompanionDestinationProvider)
                  ->peek(container->read(sessionIdentityProvider)),
              std::nullopt);
}

TEST_F(RouterRefTest, AnUnreadableStatusKeepsTheLocationForLater)
{
    start(signedIn());
    // Set only after the start, so it is the check for the next location that fails.
    script->fails = true;
    EXPECT_EQ(go("/companion/provider"), "/home");
    EXPECT_EQ(container->read(pendingCompanionDestinationProvider)
                  ->peek(container->read(sessionIdentityProvider)),
              "/companion/provider");
    script->fails = false;
    script->status = CompanionStatus{true, true, true, "approved"};
    // A signed-in user asking for /login is sent on, and the kept location comes before /home. The
    // status has to be readable by now, or the location could not be judged this time either.
    EXPECT_EQ(go("/login"), "/companion/provider") << "offered again once it can be judged";
    // Once opened, the destination is gone, so it can't take over a later navigation.
    EXPECT_EQ(container->read(pendingCompanionDestinationProvider)
                  ->peek(container->read(sessionIdentityProvider)),
              std::nullopt);
}

TEST_F(RouterRefTest, ACompanionCheckOfAnEndedSessionLeadsHomeAndIsDropped)
{
    script->status = CompanionStatus{true, true, true, "none"};
    script->delay = 1s;
    start(signedIn());
    // Lets a status load begun at the start finish, so that the one in flight below belongs to the
    // navigation.
    advance(1s);
    const auto before = app();
    router()->go("/companion/bookings");
    // Settling does not move the virtual clock, so the check stays in its one-second sleep and the
    // navigation stays open.
    settle();
    EXPECT_TRUE(router()->isNavigating());
    // The session ends in the middle of the check. The next advance wakes the load, whose answer
    // then arrives for a router that has already been replaced, and it must not move the new one
    // away from /login.
    session().clear();
    advance(1s);
    EXPECT_FALSE(before->isAlive());
    EXPECT_EQ(location(), "/login");
}

TEST_F(RouterRefTest, ACompanionLinkOpenedSignedOutIsTheFirstPageAfterSignIn)
{
    script->status = CompanionStatus{true, true, true, "none"};
    start(std::nullopt);
    // The query is part of what is kept, so scope=provider must still be there after sign-in.
    EXPECT_EQ(go("/companion/bookings?scope=provider"), "/login");
    const int loads = script->loads;

    session().setSession("a1", "r1", QStringLiteral("entry_home"), QStringLiteral("42"));
    EXPECT_EQ(location(), "/companion/bookings?scope=provider");
    EXPECT_GT(script->loads, loads) << "judged by a status loaded for the new account";
    EXPECT_EQ(container->read(pendingCompanionDestinationProvider)
                  ->peek(container->read(sessionIdentityProvider)),
              std::nullopt);
}

TEST_F(RouterRefTest, ReachingHomeSignedInStartsTheHomeTabBeforeItsPage)
{
    start(signedIn());
    EXPECT_EQ(location(), "/home");
    // The repository notes the request although it fails. The tab thus counts as started after a
    // failure too, and the return to /home below does not ask again.
    EXPECT_EQ(home->fetched, QStringList{QStringLiteral("recommend")});

    // Other locations, and a return to a tab already started, ask for nothing.
    EXPECT_EQ(go("/discover"), "/discover");
    EXPECT_EQ(go("/home"), "/home");
    EXPECT_EQ(home->fetched.size(), 1);
}

TEST_F(RouterRefTest, OnboardingStartsNoHomeTab)
{
    start(signedIn(QStringLiteral("42"), QStringLiteral("complete_profile")));
    EXPECT_EQ(location(), "/onboarding/profile");
    // The redirect holds the user in onboarding, and a mere attempt to reach /home must not start
    // the tab.
    EXPECT_EQ(go("/home"), "/onboarding/profile");
    EXPECT_TRUE(home->fetched.isEmpty());
}

} // namespace
