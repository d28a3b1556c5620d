/*
 * Checks which links qualify for a web page card, and how the loader behind the cards limits,
 * cancels and times out its POST requests. The provider tests watch a link and read the settled
 * value, while the loader tests start loads directly and hold each one in a TaskProbe. Links are
 * screened before sending, so a refused link leaves the fake server's request list empty. Time
 * moves by w.advance, which has to come after the request has reached the server.
 */
#include "app/services/chat/web_page_preview.h"
#include "chat_preview_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Every link is posted to this one path and travels in the body, so the fake server cannot tell
// links apart by path. Tests that need a different answer per link queue their replies in order.
const QString kPath = QStringLiteral("/api/v1/chat/web-preview");

// The empty description is deliberate: a card without one is still usable, as the first provider
// test expects.
FakeReply card(const char *title = "标题")
{
    return FakeReply::envelope(
        {{"status", "available"}, {"site_name", "示例"}, {"title", title}, {"description", ""}});
}

TEST(CanPreviewWebPage, SensitiveAndTokenLikePagesAreNotPreviewed)
{
    struct Case
    {
        const char *address;
        bool allowed;
    };
    // Sensitive words count in any letter case and when set off by a slash, dot or underscore, as
    // in "RESET", "user.password" and "payments_2". Inside a longer word they do not count:
    // "repayment-plans" and "invitee" pass. A query or fragment refuses the page whatever its
    // path. The last two rows fix the limit for token-like runs: 32 characters are refused, 31
    // pass.
    const Case cases[] = {
        {"https://a.example/articles/city-walk", true},
        {"https://a.example/", true},
        {"https://a.example/account/RESET/now", false},
        {"https://a.example/user.password", false},
        {"https://a.example/shop/pay", false},
        {"https://a.example/shop/payments_2", false},
        {"https://a.example/oauth2/x", false},
        {"https://a.example/repayment-plans", true},
        {"https://a.example/invitee", true},
        {"https://a.example/a?x=1", false},
        {"https://a.example/a#top", false},
        {"https://a.example/t/abcdefghijabcdefghijabcdefghij12", false}, // 32
        {"https://a.example/t/abcdefghijabcdefghijabcdefghij1/x", true}, // 31
    };
    for (const Case &c : cases)
        EXPECT_EQ(canPreviewWebPage(QUrl(QString::fromLatin1(c.address))), c.allowed) << c.address;
}

TEST(WebPagePreviewProvider, AsksTheServiceForThePageAsWritten)
{
    ChatPreviewWorld w;
    w.server.on("POST", kPath, card());
    const QString link = QStringLiteral("www.a.example/articles/1");
    const auto watching = w.watch(webPagePreviewProvider(link));
    const auto preview = w.settled<WebPagePreview>(webPagePreviewProvider(link));
    EXPECT_EQ(preview, (WebPagePreview{QStringLiteral("示例"), QStringLiteral("标题"), QString()}));
    ASSERT_EQ(w.server.count("POST", kPath), 1);
    EXPECT_EQ(w.server.requests().first().jsonBody(), Json({{"url", "www.a.example/articles/1"}}));
}

TEST(WebPagePreviewProvider, RefusedLinksAreNeverSent)
{
    ChatPreviewWorld w;
    // The prefix has 18 characters, so the link is 2066 long. Its path holds no sensitive word,
    // but the long run of letters would also look like a token.
    const QString tooLong = QStringLiteral("https://a.example/") + QString(2048, u'a');
    // After the long link come a sensitive path word, a scheme other than http or https, and a
    // space inside the address.
    for (const QString &link :
         {tooLong, QStringLiteral("https://a.example/login"), QStringLiteral("ftp://a.example/x"),
          QStringLiteral("https://a.example/a b")}) {
        const auto watching = w.watch(webPagePreviewProvider(link));
        // Cut to 40 characters so that a failure does not print the whole overlong link.
        EXPECT_FALSE(w.settled<WebPagePreview>(webPagePreviewProvider(link)))
            << link.left(40).toStdString();
    }
    ChatPreviewWorld signedOut(false);
    // An acceptable link, so here only the missing session can stop the request.
    const QString link = QStringLiteral("https://a.example/x");
    const auto watching = signedOut.watch(webPagePreviewProvider(link));
    EXPECT_FALSE(signedOut.settled<WebPagePreview>(webPagePreviewProvider(link)));
    EXPECT_TRUE(w.server.requests().isEmpty());
    EXPECT_TRUE(signedOut.server.requests().isEmpty());
}

TEST(WebPagePreviewProvider, UnusableAnswersGiveNoCard)
{
    ChatPreviewWorld w;
    const auto answer = [](const Json &data) { return FakeReply::envelope(data); };
    const QString longName = QString(81, u'名');
    // In turn: a status other than "available", a site name one character over the limit of 80, no
    // site name, a site name that is a number, and a bare 500 reply. Apart from the last, each
    // spoils a single field, so a failure points to one check.
    const FakeReply replies[] = {
        answer({{"status", "pending"}, {"site_name", "a"}, {"title", "b"}, {"description", "c"}}),
        answer({{"status", "available"},
                {"site_name", longName.toStdString()},
                {"title", "b"},
                {"description", "c"}}),
        answer({{"status", "available"}, {"title", "b"}, {"description", "c"}}),
        answer({{"status", "available"}, {"site_name", 1}, {"title", "b"}, {"description", "c"}}),
        FakeReply::raw(500),
    };
    int n = 0;
    for (const FakeReply &reply : replies) {
        w.server.enqueue("POST", kPath, reply);
        // A new link for each reply gives a new provider; with the same link, the settled result
        // of the round before could be read again. The number n is raised here, so a failure
        // printed as 1 belongs to page0.
        const QString link = QStringLiteral("https://a.example/page%1").arg(n++);
        const auto watching = w.watch(webPagePreviewProvider(link));
        EXPECT_FALSE(w.settled<WebPagePreview>(webPagePreviewProvider(link))) << n;
    }
    // 80 code points are fine.
    w.server.enqueue("POST", kPath,
                     answer({{"status", "available"},
                             {"site_name", QString(80, u'名').toStdString()},
                             {"title", "b"},
                             {"description", "c"}}));
    // The queued name takes 240 bytes in UTF-8, three for each character, so a limit counted in
    // bytes would wrongly refuse it.
    const auto watching = w.watch(webPagePreviewProvider(QStringLiteral("https://a.example/ok")));
    EXPECT_TRUE(
        w.settled<WebPagePreview>(webPagePreviewProvider(QStringLiteral("https://a.example/ok"))));
}

TEST(WebPagePreviewLoader, ThreeRunAndThirtyTwoWaitThenNothing)
{
    ChatPreviewWorld w;
    w.server.on("POST", kPath, FakeReply::held());
    const auto loader = w.container.read(webPagePreviewLoaderProvider);
    // Shared by all the loads below, so that one cancel ends the running and the waiting ones
    // together.
    CancellationToken keep;
    std::vector<std::unique_ptr<TaskProbe<std::optional<WebPagePreview>>>> loads;
    // 35 loads fill the loader exactly: 3 run and 32 wait.
    for (int i = 0; i < 35; ++i)
        loads.push_back(std::make_unique<TaskProbe<std::optional<WebPagePreview>>>(
            loader->load(QStringLiteral("https://a.example/%1").arg(i), keep)));
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 3; }));
    EXPECT_EQ(loader->inFlight(), 3);
    EXPECT_EQ(loader->waiting(), 32);

    TaskProbe<std::optional<WebPagePreview>> refused(
        loader->load(QStringLiteral("https://a.example/36"), keep));
    // Checked without waiting: when the queue is full, load has to finish at once with no value
    // instead of waiting for room.
    ASSERT_TRUE(refused.done());
    EXPECT_FALSE(refused.value());

    keep.cancel();
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(loads.begin(), loads.end(), [](const auto &l) { return l->done(); });
    }));
    EXPECT_EQ(loader->inFlight(), 0);
    EXPECT_EQ(loader->waiting(), 0);
    // Still 3 after the cancel: the 32 waiting loads ended without being sent, even though slots
    // became free.
    EXPECT_EQ(w.server.count("POST", kPath), 3);
}

TEST(WebPagePreviewLoader, ACancelledWaitingRequestEndsAtOnce)
{
    ChatPreviewWorld w;
    w.server.on("POST", kPath, FakeReply::held());
    const auto loader = w.container.read(webPagePreviewLoaderProvider);
    CancellationToken keep;
    TaskProbe<std::optional<WebPagePreview>> a(
        loader->load(QStringLiteral("https://a.example/1"), keep));
    TaskProbe<std::optional<WebPagePreview>> b(
        loader->load(QStringLiteral("https://a.example/2"), keep));
    TaskProbe<std::optional<WebPagePreview>> c(
        loader->load(QStringLiteral("https://a.example/3"), keep));
    CancellationToken dropped;
    TaskProbe<std::optional<WebPagePreview>> waiting(
        loader->load(QStringLiteral("https://a.example/4"), dropped));
    // Read straight after load returns, so a load must have joined the queue by then and not on a
    // later turn of the event loop.
    EXPECT_EQ(loader->waiting(), 1);
    dropped.cancel();
    ASSERT_TRUE(waitUntil([&] { return waiting.done(); }));
    EXPECT_FALSE(waiting.value());
    // The cancelled entry must leave the queue while the three held loads still run; otherwise it
    // would keep using up one of the 32 places.
    EXPECT_EQ(loader->waiting(), 0);
    keep.cancel();
}

TEST(WebPagePreviewLoader, ARequestOverSixSecondsIsCancelled)
{
    ChatPreviewWorld w;
    // The answer comes a second after the limit, so it cannot be what ends the load.
    w.server.on("POST", kPath, card().after(7s));
    const auto loader = w.container.read(webPagePreviewLoaderProvider);
    CancellationToken token;
    TaskProbe<std::optional<WebPagePreview>> load(
        loader->load(QStringLiteral("https://a.example/"), token));
    ASSERT_TRUE(waitUntil([&] { return w.server.count("POST", kPath) == 1; }));
    // The two steps fix the limit at exactly 6000 ms: still running at 5999, over at 6000.
    w.advance(5999ms);
    EXPECT_FALSE(load.done());
    w.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return load.done(); }));
    EXPECT_FALSE(load.value());
    // The loader cancels the caller's own token on a timeout, so loads that share a token would
    // end together.
    EXPECT_TRUE(token.isCancelled()); // which ended the HTTP request
    EXPECT_EQ(loader->inFlight(), 0);
}

TEST(WebPagePreviewProvider, ANewSignInGetsAFreshLoader)
{
    ChatPreviewWorld w;
    w.server.on("POST", kPath, card());
    const QString link = QStringLiteral("https://a.example/x");
    const auto watching = w.watch(webPagePreviewProvider(link));
    ASSERT_TRUE(w.settled<WebPagePreview>(webPagePreviewProvider(link)));
    const auto first = w.container.read(webPagePreviewLoaderProvider);
    // The link stays watched, so the second POST can only come from the change of session.
    w.session().setSession(QStringLiteral("t2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                           QStringLiteral("43"));
    ASSERT_TRUE(waitUntil([&] { return w.server.count("POST", kPath) == 2; }));
    EXPECT_NE(w.container.read(webPagePreviewLoaderProvider), first);
}

} // namespace
