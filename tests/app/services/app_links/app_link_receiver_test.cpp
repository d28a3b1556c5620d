/*
 * Follows app links from the native runner to the page they open. The fixture plays the runner's
 * part on a test engine's messenger, answering the question about the start-up link and pushing
 * later links through an event sink, while a real router shows the outcome as its location. The
 * receiver reduces a link to its share token, holds the token while there is no router, and opens
 * it once one is there. Events are drained before a location is checked, since links travel
 * through the event queue.
 */
#include "app/services/app_links/app_link_receiver.h"
#include "engine/binary_messenger.h"
#include "engine/platform_channels.h"
#include "framework/routing/router.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kOrigin = QStringLiteral("https://api.sorvane.example");
// 43 characters long; the table below cuts off one, leaving 42, and expects that link to be
// refused.
const QString kToken = QStringLiteral("AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcde");
const QString kLink = kOrigin + QStringLiteral("/s/") + kToken;

// The runner's side of the channel: a start-up link, and later links sent
// to whoever listens.
class RunnerLinks
{
public:
    // Both handlers capture this, so the object must stay at one address for as long as the
    // messenger may call them.
    explicit RunnerLinks(BinaryMessenger *messenger)
    {
        messenger->setMethodHandler(QString::fromLatin1(channels::kAppLinks),
                                    [this](const MethodCall &call, MethodReply reply) {
                                        // Counted before the method name is looked at, so a count
                                        // of 1 means the receiver made a single call of whatever
                                        // kind.
                                        ++asked;
                                        if (call.method == QLatin1String("initialLink"))
                                            reply.success(initial ? QVariant(*initial)
                                                                  : QVariant());
                                        else
                                            reply.notImplemented();
                                    });
        StreamHandler handler;
        // The kept sink is the test's way to push links, and the empty optional tells the
        // messenger that listening succeeded.
        handler.onListen = [this](const QVariant &, EventSinkPtr sink) {
            this->sink = std::move(sink);
            return std::optional<PlatformError>();
        };
        // Dropping the sink makes the cancel visible: a test reads a null sink as "nobody
        // listens".
        handler.onCancel = [this](const QVariant &) { sink.reset(); };
        messenger->setStreamHandler(QString::fromLatin1(channels::kAppLinkEvents), handler);
    }

    // Has to be set before startReceiver(), which already delivers the answer.
    std::optional<QString> initial;
    int asked = 0;
    EventSinkPtr sink;
};

RouterConfig routes()
{
    const auto page = [](const RouteState &) -> QWidget * { return new QWidget; };
    RouterConfig config;
    config.initialLocation = QStringLiteral("/home");
    config.routes = {Route{.path = "/home", .builder = page},
                     Route{.path = "/s/:share_token", .builder = page}};
    return config;
}

class AppLinkReceiverTest : public ::testing::Test
{
protected:
    std::shared_ptr<AppLinkReceiver> startReceiver()
    {
        // The lambda reads the fixture's pointer at the time of the call, so the receiver sees
        // null before a router exists and the new router after a replacement.
        auto made = std::make_shared<AppLinkReceiver>([this] { return router.get(); }, kOrigin);
        made->start(engine.messenger());
        drainEvents();
        return made;
    }

    TestEngine engine;
    // Declared after the engine, because its initialiser already needs the engine's messenger.
    RunnerLinks runner{engine.messenger()};
    std::unique_ptr<Router> router;
};

} // namespace

TEST(AppLinkToken, OnlyAShareLinkOfThisServiceGivesAToken)
{
    struct Case
    {
        const char *what;
        QString link;
        std::optional<QString> token;
    };
    // The bad links that resemble the good one differ from it in a single part, so a failing row
    // points to the check that let it through.
    const Case cases[] = {
        {"the service's link", kLink, kToken},
        {"another host", QStringLiteral("https://evil.example/s/") + kToken, std::nullopt},
        {"plain http", QStringLiteral("http://api.sorvane.example/s/") + kToken, std::nullopt},
        {"a query", kLink + QStringLiteral("?x=1"), std::nullopt},
        {"a fragment", kLink + QStringLiteral("#x"), std::nullopt},
        {"a short token", kLink.chopped(1), std::nullopt},
        {"another path", kOrigin + QStringLiteral("/posts/") + kToken, std::nullopt},
        {"not a link", QStringLiteral("/s/") + kToken, std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shareTokenOfAppLink(c.link, kOrigin), c.token);
    }
    // Plain http passes here because the origin itself is http; the same scheme fails in the
    // table, where the origin is https.
    EXPECT_EQ(shareTokenOfAppLink(QStringLiteral("http://127.0.0.1:28631/s/") + kToken,
                                  QStringLiteral("http://127.0.0.1:28631")),
              kToken)
        << "a local build's loopback service";
}

TEST_F(AppLinkReceiverTest, TheStartUpLinkWaitsForTheRouterThenOpensOverItsFirstPage)
{
    runner.initial = kLink;
    const auto receiver = startReceiver();
    EXPECT_EQ(runner.asked, 1);
    EXPECT_EQ(receiver->waitingToken(), kToken) << "no router yet";

    router = std::make_unique<Router>(routes());
    // Creating the router tells the receiver nothing, so this call is what makes it look again and
    // open the waiting token.
    receiver->routerChanged();
    drainEvents();
    EXPECT_EQ(router->location(), QStringLiteral("/s/") + kToken);
    EXPECT_TRUE(router->canPop()) << "pushed: back returns to where the user was";
    EXPECT_EQ(receiver->waitingToken(), std::nullopt);

    // Opened once: another router (another session) does not open it again.
    router = std::make_unique<Router>(routes());
    receiver->routerChanged();
    drainEvents();
    EXPECT_EQ(router->location(), QStringLiteral("/home"));
}

TEST_F(AppLinkReceiverTest, LaterLinksOpenAsTheyComeAndOthersAreIgnored)
{
    router = std::make_unique<Router>(routes());
    const auto receiver = startReceiver();
    EXPECT_EQ(router->location(), QStringLiteral("/home")) << "started without a link";
    ASSERT_TRUE(runner.sink);

    // A link of another host and a value that is no text: neither may move the router or end the
    // subscription, as the good link further down comes through the same sink.
    runner.sink->success(QStringLiteral("https://evil.example/s/") + kToken);
    runner.sink->success(QVariant(42));
    drainEvents();
    EXPECT_EQ(router->location(), QStringLiteral("/home"));
    EXPECT_FALSE(router->canPop());

    runner.sink->success(kLink);
    drainEvents();
    EXPECT_EQ(router->location(), QStringLiteral("/s/") + kToken);

    receiver->dispose();
    // No events are drained after dispose(), so the cancel has to reach the runner within that
    // call.
    EXPECT_FALSE(runner.sink) << "a disposed receiver stops listening";
}

TEST_F(AppLinkReceiverTest, AHostWithoutThePlugInStartsWithoutALink)
{
    // Nobody handles the link channels on this second engine, so both the question and the
    // subscription find no partner, and the receiver has to take that for "no link".
    TestEngine bare;
    router = std::make_unique<Router>(routes());
    auto receiver = std::make_shared<AppLinkReceiver>([this] { return router.get(); }, kOrigin);
    receiver->start(bare.messenger());
    drainEvents();
    EXPECT_EQ(router->location(), QStringLiteral("/home"));
}
