/*
 * Uploads images and deletes content through the network repositories and a loopback server,
 * checking the path, the multipart body and the way replies are decoded. An ordinary purpose goes
 * to the first API version, while the post source purpose and deletions go to the second. The
 * remaining tests check the address rewriting and the UploadedImage accessors without a server.
 */
#include "app/api/client/content_policy_endpoint.h"
#include "app/api/client/http_client_factory.h"
#include "app/api/media/image_upload_repository.h"
#include "app/api/post/content_owner_repository.h"
#include "app/core/errors/format_exception.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class MediaTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("t", "r")};
    // build() reads clock, server and session, and uploads is given client, so the members must
    // keep this order.
    NetworkClient client{build(), nullptr};
    NetworkImageUploadRepository uploads{client};

    std::shared_ptr<HttpClient> build()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }

    // The default type has spaces and capitals, so an upload that uses it also depends on the
    // clean-up to image/png that the first upload test looks for.
    QCoro::Task<UploadedImage> upload(QString purpose, QString mime = QStringLiteral(" Image/PNG "))
    {
        return uploads.uploadImage("PNGDATA", QStringLiteral("photo.png"), mime, purpose);
    }
};

} // namespace

TEST(ContentPolicyEndpoint, MovesTheBaseToTheSecondVersion)
{
    struct Case
    {
        const char *base;
        const char *expected;
    };
    // An /api/vN at the end of the path becomes /api/v2, with or without a final slash, and the
    // endpoint goes before the query. For /prefix/api/v7?x=1 the port, prefix and ?x=1 all stay. A
    // base ending otherwise just gets the endpoint appended.
    const Case cases[] = {
        {"https://api.example.com/api/v1", "https://api.example.com/api/v2/me/content/post/5"},
        {"https://api.example.com/api/v1/", "https://api.example.com/api/v2/me/content/post/5"},
        {"https://api.example.com:8443/prefix/api/v7?x=1",
         "https://api.example.com:8443/prefix/api/v2/me/content/post/5?x=1"},
        {"https://api.example.com/api/v1/extra",
         "https://api.example.com/api/v1/extra/me/content/post/5"},
        {"https://api.example.com", "https://api.example.com/me/content/post/5"},
        // Only the version at the end moves, even after an earlier one.
        {"https://api.example.com/api/v1/api/v3",
         "https://api.example.com/api/v1/api/v2/me/content/post/5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(contentPolicyEndpoint(QString::fromLatin1(c.base),
                                        QStringLiteral("/me/content/post/5")),
                  QString::fromLatin1(c.expected))
            << c.base;
}

TEST_F(MediaTest, UploadsWithThePurposeToTheMediaPath)
{
    server.on(
        "POST", "/api/v1/media/images",
        FakeReply::envelope({{"url", " https://cdn.example.com/a.png "}, {"asset_id", "as-1"}}));
    const UploadedImage image = runTask(upload(QStringLiteral(" avatar ")));
    EXPECT_EQ(image, (UploadedImage{QStringLiteral("https://cdn.example.com/a.png"),
                                    QStringLiteral("as-1")}));
    const RecordedRequest sent = server.requests().first();
    // Matching from the blank line after the header to the closing line break proves that the
    // purpose was sent without its spaces.
    EXPECT_TRUE(sent.body.contains("name=\"purpose\"\r\n\r\navatar\r\n"));
    EXPECT_TRUE(
        sent.body.contains("filename=\"photo.png\"\r\nContent-Type: image/png\r\n\r\nPNGDATA"));
    EXPECT_EQ(sent.header("authorization"), QByteArray("Bearer t"));
}

TEST_F(MediaTest, PostSourceImagesGoToTheSecondVersionWithoutPurpose)
{
    server.on("POST", "/api/v2/post-images", FakeReply::envelope({{"source_id", "src-9"}}));
    const UploadedImage image = runTask(upload(NetworkImageUploadRepository::postSourcePurpose()));
    // The reply holds source_id alone; it is exposed as the asset id and the url stays empty, so
    // callers must not expect an address here.
    EXPECT_EQ(image.url, QString());
    EXPECT_EQ(image.requireAssetId(), QStringLiteral("src-9"));
    EXPECT_FALSE(server.requests().first().body.contains("name=\"purpose\""));
    EXPECT_EQ(server.requests().first().header("authorization"), QByteArray("Bearer t"))
        << "the second version is on the API origin";
}

TEST_F(MediaTest, RejectsRepliesWithoutAUsableAddress)
{
    struct Case
    {
        json data;
        std::optional<QString> cause; // nothing: accepted
    };
    const Case cases[] = {
        {{{"url", "ftp://cdn.example.com/a.png"}},
         QStringLiteral("图片上传响应缺少有效 HTTP(S) 地址")},
        {{{"url", "https:///a.png"}}, QStringLiteral("图片上传响应缺少有效 HTTP(S) 地址")},
        {{{"url", "HTTPS://cdn.example.com/a"}}, std::nullopt},
        {{{"asset_id", "a1"}}, std::nullopt},
        {{{"url", " "}, {"asset_id", " "}}, QStringLiteral("图片上传响应缺少地址或资产标识")},
        {json::object(), QStringLiteral("图片上传响应缺少地址或资产标识")},
        {json::array(), QStringLiteral("响应 data 必须是 JSON 对象")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data.dump());
        server.enqueue("POST", "/api/v1/media/images", FakeReply::envelope(c.data));
        if (!c.cause) {
            runTask(upload(QStringLiteral("avatar")));
            continue;
        }
        const auto error = failureOf<ApiException>(upload(QStringLiteral("avatar")));
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
        EXPECT_EQ(error.message(), QStringLiteral("服务器返回数据格式异常"));
        // The outer message is the same for each rejected reply; the specific reason is found in
        // the cause.
        EXPECT_EQ(error.causeAs<FormatException>()->message(), *c.cause);
    }
}

TEST_F(MediaTest, AnUnparsableMimeTypeFailsBeforeSending)
{
    // A line break copied into the part's Content-Type line would start a further header, so such
    // a type has to be refused, not passed on.
    for (const char *mime : {"png", "image/", "image/png\r\nX-Evil: 1", ""})
        failureOf<FormatException>(upload(QStringLiteral("avatar"), QString::fromLatin1(mime)));
    // Pending events are run first, so a request that was merely queued would still be recorded.
    drainEvents();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(UploadedImage, RequiresWhatTheCallerNeeds)
{
    const UploadedImage both{QStringLiteral(" https://x/a "), QStringLiteral(" id ")};
    EXPECT_EQ(both.requireUrl(), QStringLiteral("https://x/a"));
    EXPECT_EQ(both.requireAssetId(), QStringLiteral("id"));
    // A blank value and an absent one are treated alike: the accessors throw instead of returning
    // an empty string.
    const UploadedImage none{QStringLiteral(" "), std::nullopt};
    EXPECT_THROW(none.requireUrl(), FormatException);
    EXPECT_THROW(none.requireAssetId(), FormatException);
}

TEST_F(MediaTest, ContentOwnersDeleteOnTheSecondVersion)
{
    server.on("DELETE", "/api/v2/me/content/post/5", FakeReply::envelope(nullptr));
    NetworkContentOwnerRepository owner(client);
    runTask(owner.deleteContent(QStringLiteral("post"), QStringLiteral("5")));
    EXPECT_EQ(server.count("DELETE", "/api/v2/me/content/post/5"), 1);

    // An id is one path segment, never a way into another path.
    failureOf<ApiException>(
        owner.deleteContent(QStringLiteral("comment"), QStringLiteral("../a/b")));
    // The slashes are escaped and the dots kept, so "../a/b" stays below comment/ as one segment.
    // No reply is set for this path, hence the expected failure.
    EXPECT_EQ(server.requests().last().rawPath,
              QStringLiteral("/api/v2/me/content/comment/..%2Fa%2Fb"));
}
