/*
 * Follows a share link through the app's routes against a loopback server: the share page resolves
 * the token, then gives way to the post, creator or community it names, or stays and shows a
 * failure with a retry. A signed-out user's token is kept until sign-in and opened afterwards.
 * Tests register the server's answers first, then start the app, navigate and wait for a location
 * or a page state, because the answers arrive through the event loop. The fixture follows the
 * router provider, since signing in builds a new router.
 */
#include "app/api/client/network_client_provider.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/share_link/share_deep_link_page.h"
#include "app/routes/router_ref.h"
#include "app/session/session_store.h"
#include "app/stores/intro/intro_guide_store.h"
#include "app/stores/share/pending_share_link.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Makes 43 characters that differ only in the last one, so different letters give different
// resolver paths and one token's reply never answers another's request.
QString token(char last)
{
    return QString(42, QLatin1Char('t')) + QLatin1Char(last);
}

QString shareLocation(const QString &shareToken)
{
    return QStringLiteral("/s/") + shareToken;
}

QString resolverPath(const QString &shareToken)
{
    return QStringLiteral("/api/public/v1/shares/") + shareToken;
}

// The id is sent as a string, "7" for 7, inside the app_target object.
FakeReply available(const char *type, qint64 id)
{
    return FakeReply::envelope(
        {{"status", "available"}, {"app_target", {{"type", type}, {"id", std::to_string(id)}}}});
}

// The parameters are taken by value, so the location lives in the coroutine across the await,
// after the caller's temporary is gone. Tests spawn this and wait for the location instead of for
// the push.
QCoro::Task<> pushed(QPointer<Router> router, QString location)
{
    auto pushing = router->push(location);
    co_await std::move(pushing);
}

// The app's routes over a loopback service, their pages on screen.
class ShareDeepLinkRoutesTest : public VirtualClockTest
{
protected:
    // Server replies a test relies on should be registered before the navigation that needs them;
    // the server itself is a member and exists before this call. Without tokens the app starts
    // signed out.
    void start(std::optional<AuthTokenSnapshot> tokens)
    {
        applyAppTheme();
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            clockProvider.overrideWithValue(
                std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)),
            initialAuthTokensProvider.overrideWithValue(tokens),
            initialIntroGuideVersionProvider.overrideWithValue(1),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
        });
        host = std::make_unique<ProviderScope>(*container);
        host->resize(420, 760);
        host->show();
        // The listener puts the first router on screen at once and each later one as it is built.
        // Without it, a router made by signing in would have no pages to resolve the kept link
        // until a test asked for it.
        keep = container->listen(
            routerRefProvider, [this](const std::shared_ptr<AppRouter> &) { app(); },
            Fire::Immediately);
        settle();
    }

    // The host goes before the subscription and the router. The listener must not run after that,
    // as it would use the reset host.
    ~ShareDeepLinkRoutesTest() override
    {
        host.reset();
        keep.close();
    }

    // Swaps the view only when the provider holds a router other than the one on screen, so
    // repeated calls are harmless to the open pages.
    std::shared_ptr<AppRouter> app()
    {
        auto current = container->read(routerRefProvider);
        if (current != shown) {
            shown = current;
            host->setChild(new RouterView(current->router(), host.get()));
        }
        return current;
    }
    Router *router() { return app()->router(); }
    // Asks for the router anew on each poll, so the wait carries over to a new one after sign-in.
    // False means the location was not reached in time.
    bool reaches(const QString &location)
    {
        return waitUntil([&] { return router()->location() == location; });
    }
    // Matches by token and not just by type, because a page that is being left may still be in the
    // tree beside the new one. Null when no page has this token.
    ShareDeepLinkPage *page(const QString &shareToken)
    {
        for (auto *candidate : host->findChildren<ShareDeepLinkPage *>()) {
            if (candidate->shareToken() == shareToken)
                return candidate;
        }
        return nullptr;
    }
    // Looks the page up again after the wait instead of keeping the pointer from a poll. Null
    // means that no failure showed in time.
    ShareDeepLinkPage *failedPage(const QString &shareToken)
    {
        const bool failed = waitUntil([&] {
            const auto *shown = page(shareToken);
            return shown && shown->hasError();
        });
        return failed ? page(shareToken) : nullptr;
    }
    std::optional<QString> pending() { return container->read(pendingShareLinkProvider)->token(); }
    SessionStore &session() { return container->read(sessionStoreProvider.notifier()); }

    TestEngine engine;
    FakeRestServer server;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<ProviderScope> host;
    ProviderSubscription keep;
    std::shared_ptr<AppRouter> shown;
};

const AuthTokenSnapshot kSignedIn{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")};

} // namespace

TEST_F(ShareDeepLinkRoutesTest, SignedOutTheTokenWaitsForSignInThenThePostOpensInPlace)
{
    const QString shared = token('a');
    server.on("GET", resolverPath(shared), available("post", 7));
    start(std::nullopt);

    router()->go(shareLocation(shared));
    // Both are awaited together, since the token must be kept by the time the user stands on the
    // sign-in page.
    ASSERT_TRUE(waitUntil(
        [&] { return pending() == shared && router()->location() == QStringLiteral("/login"); }));
    EXPECT_TRUE(server.requestsTo("GET", resolverPath(shared)).isEmpty())
        << "nothing is resolved for a signed-out user";

    // Signing in gives a new router, which picks up the kept token without any further navigation
    // from the test.
    session().setSession(kSignedIn.accessToken, kSignedIn.refreshToken, kSignedIn.nextStep,
                         kSignedIn.userId);
    ASSERT_TRUE(reaches(QStringLiteral("/posts/7")));
    EXPECT_FALSE(router()->canPop()) << "the share page left the back stack";
    EXPECT_EQ(router()->currentState()->pattern, QStringLiteral("/posts/:post_id"));
    // The post page is told through the route's extra data that it was opened from a share link.
    EXPECT_NE(router()->currentState()->extraAs<ShareDeepLinkRouteContext>(), nullptr);
    EXPECT_EQ(pending(), std::nullopt) << "used up";
    EXPECT_EQ(server.requestsTo("GET", resolverPath(shared)).size(), 1) << "resolved once";
}

TEST_F(ShareDeepLinkRoutesTest, APushedLinkGivesWayToItsTargetAndLeavesAnotherPendingToken)
{
    const QString waiting = token('w');
    const QString shared = token('c');
    server.on("GET", resolverPath(shared), available("creator", 5));
    start(kSignedIn);
    ASSERT_TRUE(reaches(QStringLiteral("/home")));
    // Set only once /home is reached, so the arrival there can't take it up. The other link must
    // leave it alone, since its token is a different one.
    container->read(pendingShareLinkProvider)->set(waiting);

    spawn(pushed(router(), shareLocation(shared)), QStringLiteral("test"));
    ASSERT_TRUE(reaches(QStringLiteral("/creators/5")));
    EXPECT_EQ(pending(), waiting);
    ASSERT_TRUE(router()->canPop());
    // The target took the place of the share page in the stack, so a single pop goes from the
    // creator straight to /home.
    runTask(router()->pop());
    EXPECT_TRUE(reaches(QStringLiteral("/home"))) << "back skips the share page";
}

TEST_F(ShareDeepLinkRoutesTest, AnythingButAnAvailablePostCreatorOrCommunityShowsTheFailure)
{
    struct Case
    {
        const char *what;
        char last;
        FakeReply reply;
    };
    // The topic row is available and built like a good answer, so it is its type that gets
    // refused. The last two rows fail as requests, with 404 and 500, and must look the same to the
    // user as an answer that can't be used.
    const Case cases[] = {
        {"a topic", '1', available("topic", 3)},
        {"an empty target", '2',
         FakeReply::envelope({{"status", "available"}, {"app_target", nlohmann::json::object()}})},
        {"expired", '3',
         FakeReply::envelope(
             {{"status", "expired"}, {"app_target", {{"type", "post"}, {"id", 7}}}})},
        {"no status", '4', FakeReply::envelope({{"app_target", {{"type", "post"}, {"id", 7}}}})},
        {"not found", '5',
         FakeReply::envelope(nullptr, 40400, QStringLiteral("分享内容不存在或已失效"), 404)},
        {"server failure", '6', FakeReply::raw(500)},
    };
    start(kSignedIn);
    ASSERT_TRUE(reaches(QStringLiteral("/home")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A token of its own gives each row a fresh page and reply, although all rows run in the
        // same app.
        const QString shared = token(c.last);
        server.on("GET", resolverPath(shared), c.reply);
        router()->go(shareLocation(shared));
        ShareDeepLinkPage *failed = failedPage(shared);
        ASSERT_NE(failed, nullptr);
        // The failure is shown in place: the location stays on the link, so a retry knows what to
        // resolve.
        EXPECT_EQ(router()->location(), shareLocation(shared));
        const auto *message =
            failed->findChild<QLabel *>(QStringLiteral("share_deep_link_message"));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->isVisible());
        // One text serves every cause; the message sent with the 404 is not passed on to the user.
        EXPECT_EQ(message->text(), QStringLiteral("内容暂不可用"));
        EXPECT_TRUE(failed->retryButton()->isVisible());
        EXPECT_EQ(failed->retryButton()->text(), QStringLiteral("重试"));
        if (c.last == '1')
            saveSnapshots(*host, QStringLiteral("share_deep_link_failure"));
    }
}

TEST_F(ShareDeepLinkRoutesTest, RetryAfterAFailureOpensTheTarget)
{
    const QString shared = token('r');
    // The queued 503 answers the first request, and the standing reply answers the one that the
    // retry sends.
    server.enqueue("GET", resolverPath(shared), FakeReply::raw(503));
    server.on("GET", resolverPath(shared), available("community", 9));
    start(kSignedIn);
    ASSERT_TRUE(reaches(QStringLiteral("/home")));

    router()->go(shareLocation(shared));
    ShareDeepLinkPage *failed = failedPage(shared);
    ASSERT_NE(failed, nullptr);
    failed->retryButton()->click();
    // Checked straight after the click, before the event loop can deliver an answer, so the page
    // must not clear its failure when the retry begins.
    EXPECT_TRUE(failed->hasError()) << "the failure stays until the retry lands";
    ASSERT_TRUE(reaches(QStringLiteral("/communities/9")));
    // Exactly two requests, the failed one and the retry: the page does not try again by itself.
    EXPECT_EQ(server.requestsTo("GET", resolverPath(shared)).size(), 2);
}

TEST_F(ShareDeepLinkRoutesTest, BackWhileResolvingLeavesAndTheLateAnswerGoesNowhere)
{
    const QString shared = token('n');
    // The server takes the request but gives no answer until the test releases it, which keeps the
    // page resolving.
    server.on("GET", resolverPath(shared), FakeReply::held());
    start(kSignedIn);
    ASSERT_TRUE(reaches(QStringLiteral("/home")));
    spawn(pushed(router(), shareLocation(shared)), QStringLiteral("test"));
    // Waits for the request to arrive, so that the page is surely resolving and there is something
    // to release later.
    ASSERT_TRUE(
        waitUntil([&] { return !server.requestsTo("GET", resolverPath(shared)).isEmpty(); }));
    ShareDeepLinkPage *opening = page(shared);
    ASSERT_NE(opening, nullptr);
    EXPECT_TRUE(opening->isResolving());
    EXPECT_EQ(opening->appBar()->title(), QStringLiteral("打开分享内容"));
    QAbstractButton *back = opening->appBar()->backButton();
    EXPECT_EQ(back->accessibleName(), QStringLiteral("返回"));
    saveSnapshots(*host, QStringLiteral("share_deep_link_opening"));

    back->click();
    ASSERT_TRUE(reaches(QStringLiteral("/home")));
    // Released only after the user is back on /home; a true result shows that the request was
    // still waiting for its answer.
    ASSERT_TRUE(server.release("GET", resolverPath(shared), available("post", 7)));
    // Waits until the left page is destroyed and then settles, so a late navigation would have had
    // its chance before the location is checked.
    ASSERT_TRUE(waitUntil([&] { return page(shared) == nullptr; }));
    settle();
    EXPECT_EQ(router()->location(), QStringLiteral("/home"));
    // Nothing was pushed over /home either, which the location alone might not show.
    EXPECT_FALSE(router()->canPop());
}
