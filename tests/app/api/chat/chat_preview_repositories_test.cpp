/*
 * Runs the share preview and web preview repositories against the fixture's fake server and checks
 * both ends: the value or error the caller gets, and the request that was recorded. A reply is
 * registered under its method and path before the call, so a URL built differently would miss it.
 * On the share side a token becomes a resolver URL and then a preview; resolveTarget narrows that
 * to the target of an available share, or a failure.
 */
#include "app/api/chat/chat_share_preview_repository.h"
#include "app/api/chat/web_page_preview_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/core/errors/format_exception.h"
#include "tests/app/api/im/rest_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

using ChatPreviewRepositoryTest = ImRestTest;

TEST_F(ChatPreviewRepositoryTest, TheResolverIsAskedOnTheApiHostOutsideTheBase)
{
    // Scheme, host and port 8443 survive, while the base's own path /api/v1 and its query ?x=1 are
    // replaced by the public shares path.
    EXPECT_EQ(NetworkChatSharePreviewRepository::resolverUrl(
                  QStringLiteral("https://api.sorvane.example:8443/api/v1?x=1"), QString(43, u'a')),
              QStringLiteral("https://api.sorvane.example:8443/api/public/v1/shares/") +
                  QString(43, u'a'));

    const QString token = QString(43, u'b');
    server.on("GET", QStringLiteral("/api/public/v1/shares/") + token,
              FakeReply::envelope({{"status", "available"},
                                   {"disclosure_mode", "restricted_placeholder"},
                                   {"app_target", {{"type", "community"}, {"id", "3"}}}}));
    NetworkChatSharePreviewRepository repository(client);
    const ChatSharePreview preview = runTask(repository.load(token, CancellationToken()));
    // The status alone does not decide the state: it reads available here, and the
    // restricted_placeholder mode still makes the preview restricted. The id arrives as the text
    // "3" and comes out as the number 3.
    EXPECT_EQ(preview.state, ChatSharePreviewState::restricted);
    EXPECT_EQ(preview.target, (ShareTarget{QStringLiteral("community"), 3}));
}

TEST_F(ChatPreviewRepositoryTest, AMalformedTokenIsRefusedBeforeAnythingIsSent)
{
    NetworkChatSharePreviewRepository repository(client);
    // The token check throws its FormatException directly, not as the cause of an ApiException the
    // way an unreadable reply does in resolveTarget.
    const auto error = failureOf<FormatException>(
        repository.load(QStringLiteral("../me/profile"), CancellationToken()));
    EXPECT_EQ(error.message(), QStringLiteral("invalid share token"));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ChatPreviewRepositoryTest, WebPreviewsPostTheUrlAndDecodeTheCard)
{
    server.on("POST", QStringLiteral("/api/v1/chat/web-preview"),
              FakeReply::envelope({{"status", "available"},
                                   {"site_name", "站"},
                                   {"title", "题"},
                                   {"description", "述"}}));
    NetworkWebPagePreviewRepository repository(client);
    const auto preview = runTask(repository.load(QStringLiteral("https://a.example/x"), {}));
    EXPECT_EQ(preview,
              (WebPagePreview{QStringLiteral("站"), QStringLiteral("题"), QStringLiteral("述")}));
    EXPECT_EQ(server.requests().first().jsonBody(), Json({{"url", "https://a.example/x"}}));

    // An available card without a description is an error, but a null status is not: decode then
    // returns an empty result.
    EXPECT_THROW(
        WebPagePreview::decode({{"status", "available"}, {"site_name", "a"}, {"title", "b"}}),
        FormatException);
    EXPECT_FALSE(WebPagePreview::decode({{"status", nullptr}}));
}

} // namespace

namespace {

TEST_F(ChatPreviewRepositoryTest, ResolvingATargetNeedsAnAvailableShareWithAnObjectTarget)
{
    const QString path = QStringLiteral("/api/public/v1/shares/") + QString(43, u'c');
    NetworkChatSharePreviewRepository repository(client);
    server.enqueue("GET", path,
                   FakeReply::envelope(
                       {{"status", "available"}, {"app_target", {{"type", "post"}, {"id", 12}}}}));
    EXPECT_EQ(runTask(repository.resolveTarget(QString(43, u'c'))),
              (ShareTarget{QStringLiteral("post"), 12}));

    struct Case
    {
        const char *name;
        Json data;
        QString message;
    };
    const QString unavailable = QStringLiteral("share target unavailable");
    const QString notObject = QStringLiteral("响应 data 必须是 JSON 对象");
    // The message shows which check refused. The expired row's target lacks an id and still yields
    // the unavailable message, so the status is judged before the target is decoded. The last row
    // fails on the data itself, which must be an object before it can hold a status.
    const Case cases[] = {
        {"expired", {{"status", "expired"}, {"app_target", {{"type", "post"}}}}, unavailable},
        {"no status", {{"app_target", {{"type", "post"}, {"id", 1}}}}, unavailable},
        {"null status", {{"status", nullptr}}, unavailable},
        {"target missing", {{"status", "available"}}, notObject},
        {"target a list", {{"status", "available"}, {"app_target", Json::array()}}, notObject},
        {"data a list", Json::array(), notObject},
    };
    for (const Case &c : cases) {
        server.enqueue("GET", path, FakeReply::envelope(c.data));
        // The client reports a reply it cannot read as such, the format error as its cause.
        const auto error = failureOf<ApiException>(repository.resolveTarget(QString(43, u'c')));
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse) << c.name;
        const auto cause = error.causeAs<FormatException>();
        ASSERT_TRUE(cause) << c.name;
        EXPECT_EQ(cause->message(), c.message) << c.name;
    }
}

TEST_F(ChatPreviewRepositoryTest, ATokenIsOnePathSegmentOfTheResolver)
{
    // The token is encoded, not validated, by resolverUrl: each slash becomes %2F, the blank %20,
    // ? becomes %3F and # becomes %23. Left raw, they would add segments, a query or a fragment to
    // the URL.
    EXPECT_EQ(NetworkChatSharePreviewRepository::resolverUrl(
                  QStringLiteral("http://127.0.0.1:48631/api/v1"), QStringLiteral("a/../b c?d#e")),
              QStringLiteral("http://127.0.0.1:48631/api/public/v1/shares/a%2F..%2Fb%20c%3Fd%23e"));
}

} // namespace
