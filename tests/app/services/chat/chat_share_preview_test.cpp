/*
 * Drives the share card provider and its loader against a fake HTTP server, and checks when a card
 * appears, when nothing does, and how many requests go out. The provider tests register replies in
 * a ChatPreviewWorld, watch the provider and then wait for its settled value; one test calls the
 * loader directly with its own cancellation tokens. Held replies keep requests open, so the queue
 * behind them can be counted. A subscription returned by watch has to stay alive in a variable,
 * because closing it cancels the load.
 */
#include "app/services/chat/chat_share_preview.h"
#include "chat_preview_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// token(1) is "share1" followed by 37 x characters, 43 in all. The provider accepts this length,
// while the malformed token used below is one character shorter.
QString token(int n)
{
    return QStringLiteral("share%1").arg(n).leftJustified(43, u'x');
}

QString path(const QString &t)
{
    return QStringLiteral("/api/public/v1/shares/") + t;
}

// The provider must map "public_summary" to ChatSharePreviewState::publicSummary and lift the
// nested title into presentation, so changing either string here breaks the first test.
FakeReply publicCard(qint64 id = 12)
{
    return FakeReply::envelope({{"status", "available"},
                                {"disclosure_mode", "public_summary"},
                                {"app_target", {{"type", "post"}, {"id", id}}},
                                {"presentation", {{"title", "周末"}}}});
}

TEST(ChatSharePreviewProvider, LoadsTheCardOfAShareToken)
{
    ChatPreviewWorld w;
    w.server.on("GET", path(token(1)), publicCard());
    const auto watching = w.watch(chatSharePreviewProvider(token(1)));
    const auto card = w.settled<ChatSharePreview>(chatSharePreviewProvider(token(1)));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->state, ChatSharePreviewState::publicSummary);
    EXPECT_EQ(card->presentation->title, QStringLiteral("周末"));
    // The public resolver lives outside the "/api/v1" base, on the same host.
    ASSERT_EQ(w.server.count("GET", path(token(1))), 1);
}

TEST(ChatSharePreviewProvider, NothingWithoutASessionOrForAMalformedToken)
{
    // The false argument builds a world without a session. The token is well formed, so the
    // missing session is the only reason left for an empty result.
    ChatPreviewWorld signedOut(false);
    const auto a = signedOut.watch(chatSharePreviewProvider(token(1)));
    EXPECT_FALSE(signedOut.settled<ChatSharePreview>(chatSharePreviewProvider(token(1))));

    ChatPreviewWorld w;
    const QString short42 = QString(42, u'a');
    const auto b = w.watch(chatSharePreviewProvider(short42));
    EXPECT_FALSE(w.settled<ChatSharePreview>(chatSharePreviewProvider(short42)));
    // Empty request lists show that both cases are turned down before the network; a failed reply
    // would also have given no card.
    EXPECT_TRUE(w.server.requests().isEmpty());
    EXPECT_TRUE(signedOut.server.requests().isEmpty());
}

TEST(ChatSharePreviewProvider, TenLinksRunThreeAtATimeInOrder)
{
    ChatPreviewWorld w;
    std::vector<ProviderSubscription> watching;
    for (int i = 0; i < 10; ++i) {
        // Registered before the watch below, so that a request which starts at once already finds
        // its held reply.
        w.server.on("GET", path(token(i)), FakeReply::held());
        watching.push_back(w.watch(chatSharePreviewProvider(token(i))));
    }
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 3; }));
    // heldCount reaches 3 as soon as the third request arrives. Draining the events first gives a
    // wrongly started fourth request time to show up in the count.
    drainEvents();
    EXPECT_EQ(w.server.requests().size(), 3);
    const auto loader = w.container.read(chatSharePreviewLoaderProvider);
    EXPECT_EQ(loader->inFlight(), 3);
    EXPECT_EQ(loader->waiting(), 7);

    // Compared as a set: the three run at the same time, so only which links went first matters,
    // not the order in which they arrived.
    QSet<QString> started;
    for (const auto &request : w.server.requests())
        started << request.path;
    EXPECT_EQ(started, (QSet<QString>{path(token(0)), path(token(1)), path(token(2))}));

    // One answer lets the next in line start.
    ASSERT_TRUE(w.server.release("GET", path(token(1)), publicCard()));
    ASSERT_TRUE(waitUntil([&] { return w.server.requests().size() == 4; }));
    // The oldest waiting link gets the free slot, so after 0, 1 and 2 comes 3, although it was
    // link 1 that finished.
    EXPECT_EQ(w.server.requests().last().path, path(token(3)));
    EXPECT_TRUE(w.settled<ChatSharePreview>(chatSharePreviewProvider(token(1))));
}

TEST(ChatSharePreviewProvider, ALoadStopsWhenNoScreenWatchesIt)
{
    ChatPreviewWorld w;
    w.server.on("GET", path(token(1)), FakeReply::held());
    w.server.on("GET", path(token(2)), FakeReply::held());
    w.server.on("GET", path(token(3)), FakeReply::held());
    w.server.on("GET", path(token(4)), publicCard());
    auto first = w.watch(chatSharePreviewProvider(token(1)));
    const auto second = w.watch(chatSharePreviewProvider(token(2)));
    const auto third = w.watch(chatSharePreviewProvider(token(3)));
    const auto fourth = w.watch(chatSharePreviewProvider(token(4)));
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 3; }));
    // The fourth reply is ready at once, so a count of zero means that the load is waiting for a
    // slot.
    EXPECT_EQ(w.server.count("GET", path(token(4))), 0);

    // The first card scrolls away: its request is cancelled and the waiting one runs.
    first.close();
    // Replies 2 and 3 stay held, so the fourth card can settle only if closing the first
    // subscription gave its slot back.
    EXPECT_TRUE(w.settled<ChatSharePreview>(chatSharePreviewProvider(token(4))));
    EXPECT_EQ(w.server.count("GET", path(token(4))), 1);
}

TEST(ChatSharePreviewProvider, AQueuedRequestAlreadyCancelledNeverReachesTheNetwork)
{
    ChatPreviewWorld w;
    const auto loader = w.container.read(chatSharePreviewLoaderProvider);
    CancellationToken cancelled;
    cancelled.cancel();
    // The token is cancelled before load is called. The load must still complete, with no value;
    // the last line of the test checks that no request was made.
    EXPECT_FALSE(runTask(loader->load(token(1), cancelled)));

    for (int i = 2; i <= 4; ++i)
        w.server.on("GET", path(token(i)), FakeReply::held());
    w.server.on("GET", path(token(5)), publicCard());
    CancellationToken keep;
    // These three fill the slots with held replies, so the load of token(5) has to queue.
    TaskProbe<std::optional<ChatSharePreview>> running(loader->load(token(2), keep));
    TaskProbe<std::optional<ChatSharePreview>> also(loader->load(token(3), keep));
    TaskProbe<std::optional<ChatSharePreview>> third(loader->load(token(4), keep));
    CancellationToken dropped;
    TaskProbe<std::optional<ChatSharePreview>> waiting(loader->load(token(5), dropped));
    dropped.cancel();
    ASSERT_TRUE(waitUntil([&] { return waiting.done(); }));
    EXPECT_FALSE(waiting.value());
    // One cancel ends all three held loads, which would otherwise have no answer to finish on.
    keep.cancel();
    ASSERT_TRUE(waitUntil([&] { return running.done() && also.done() && third.done(); }));
    EXPECT_EQ(w.server.count("GET", path(token(5))), 0);
    EXPECT_EQ(w.server.count("GET", path(token(1))), 0);
}

TEST(ChatSharePreviewProvider, AfterFiveSecondsThereIsNoCard)
{
    ChatPreviewWorld w;
    // The reply is due one second after the five second limit, so only the limit can settle the
    // provider.
    w.server.on("GET", path(token(1)), publicCard().after(6s));
    const auto watching = w.watch(chatSharePreviewProvider(token(1)));
    // The clock may move only once the request is out; advanced earlier, the time could pass
    // before the load's limit starts to run.
    ASSERT_TRUE(waitUntil([&] { return w.server.count("GET", path(token(1))) == 1; }));
    w.advance(5s);
    EXPECT_FALSE(w.settled<ChatSharePreview>(chatSharePreviewProvider(token(1))));
    // The slot must come back too, or timed-out loads would use up the three places and block the
    // links behind them.
    ASSERT_TRUE(waitUntil(
        [&] { return w.container.read(chatSharePreviewLoaderProvider)->inFlight() == 0; }));
}

TEST(ChatSharePreviewProvider, FailuresGiveNoCard)
{
    ChatPreviewWorld w;
    w.server.on("GET", path(token(1)),
                FakeReply::envelope(nullptr, 40401, QStringLiteral("不存在"), 404));
    // A successful envelope whose data is an array where the card object belongs: an unreadable
    // answer ends like an error, with no card.
    w.server.on("GET", path(token(2)), FakeReply::envelope(Json::array()));
    for (int i : {1, 2}) {
        const auto watching = w.watch(chatSharePreviewProvider(token(i)));
        EXPECT_FALSE(w.settled<ChatSharePreview>(chatSharePreviewProvider(token(i)))) << i;
    }
}

TEST(ChatSharePreviewProvider, AnotherAccountLoadsTheCardAgain)
{
    ChatPreviewWorld w;
    w.server.on("GET", path(token(1)), publicCard());
    const auto watching = w.watch(chatSharePreviewProvider(token(1)));
    ASSERT_TRUE(w.settled<ChatSharePreview>(chatSharePreviewProvider(token(1))));
    const auto firstLoader = w.container.read(chatSharePreviewLoaderProvider);

    // The provider is still watched while the account changes, so the second request comes from
    // the session change alone, without a new watch.
    w.session().setSession(QStringLiteral("t2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                           QStringLiteral("43"));
    ASSERT_TRUE(waitUntil([&] { return w.server.count("GET", path(token(1))) == 2; }));
    EXPECT_NE(w.container.read(chatSharePreviewLoaderProvider), firstLoader);
    const auto second = w.server.requestsTo("GET", path(token(1))).last();
    // Proves that the reload uses the new session's token and does not repeat the first account's
    // request.
    EXPECT_EQ(second.header("authorization"), QByteArray("Bearer t2"));
}

} // namespace
