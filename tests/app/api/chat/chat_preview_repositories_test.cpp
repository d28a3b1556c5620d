#include "app/api/chat/chat_share_preview_repository.h"
#include "app/api/chat/web_page_preview_repository.h"
#include "app/core/errors/format_exception.h"
#include "tests/app/api/im/rest_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

using ChatPreviewRepositoryTest = ImRestTest;

TEST_F(ChatPreviewRepositoryTest, TheResolverIsAskedOnTheApiHostOutsideTheBase)
{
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
    EXPECT_EQ(preview.state, ChatSharePreviewState::restricted);
    EXPECT_EQ(preview.target, (ShareTarget{QStringLiteral("community"), 3}));
}

TEST_F(ChatPreviewRepositoryTest, AMalformedTokenIsRefusedBeforeAnythingIsSent)
{
    NetworkChatSharePreviewRepository repository(client);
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

    EXPECT_THROW(
        WebPagePreview::decode({{"status", "available"}, {"site_name", "a"}, {"title", "b"}}),
        FormatException);
    EXPECT_FALSE(WebPagePreview::decode({{"status", nullptr}}));
}

} // namespace
