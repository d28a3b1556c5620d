/*
 * Drives the post media repository against a scripted REST server and checks both the requests it
 * sends and the results it decodes. Each test sets replies with on or enqueue, runs the returned
 * task through runTask, or through failureOf when it should fail, and then inspects the recorded
 * requests. The server and the client options share one virtual clock. The batch read and the
 * single-post read are checked apart first, then joined through readFreshPostMedia, where the
 * second read backs up the first.
 */
#include "app/api/client/http_client_factory.h"
#include "app/api/post/network_post_media_repository.h"
#include "app/core/errors/format_exception.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// One item as the batch endpoint lists it; image_total is 1 and complete is true, which agrees
// with the single image.
Json set(qint64 postId, const char *assetId)
{
    return {{"post_id", postId},
            {"state", "available"},
            {"image_total", 1},
            {"complete", true},
            {"images", {{{"asset_id", assetId}, {"thumbnail_url", "https://img/t"}}}}};
}

// The post's own read as the first version answers it.
Json postWithAssets()
{
    // asset_count says 12 while two assets are listed, so a decoded result must take its total
    // from the count and not from the list length.
    return {{"id", 9},
            {"title", "t"},
            {"asset_count", 12},
            {"assets",
             {{{"asset_id", "a1"}, {"display_url", "https://img/a1"}},
              {{"asset_id", "a2"}, {"display_url", "https://img/a2"}}}}};
}

// The cause a decode failure carries; empty when there is none.
QString causeOf(const ApiException &e)
{
    // Decode failures share one exception type, so the message of the cause is what tells them
    // apart.
    const auto cause = e.causeAs<FormatException>();
    return cause ? cause->message() : QString();
}

// Members are initialised in declaration order, and the initialiser of client calls buildHttp,
// which reads clock, server and session. Those three must stay declared above it.
class PostMediaRepositoryTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("access", "refresh")};
    std::shared_ptr<NetworkClient> client = std::make_shared<NetworkClient>(buildHttp(), nullptr);
    std::shared_ptr<NetworkPostMediaRepository> repository =
        std::make_shared<NetworkPostMediaRepository>(client);

    // The session store supplies the token, which is why requests carry "Bearer access".
    std::shared_ptr<HttpClient> buildHttp()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }
};

// The service lists 3, 1, 2 although 1, 2, 3 was asked, so finding post 3 first and asset "a"
// second proves that nothing sorts or regroups the answer.
TEST_F(PostMediaRepositoryTest, ABatchAsksForItsIdsInOneQueryAndKeepsTheServiceOrder)
{
    server.on("GET", q("/api/v1/post-media"),
              FakeReply::envelope({{"items", {set(3, "c"), set(1, "a"), set(2, "b")}}}));
    const QList<PostMediaSet> sets = runTask(repository->fetch({1, 2, 3}));

    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest &sent = server.requests().first();
    // Full decoding makes the comparison hold whether the commas travel raw or percent-encoded.
    EXPECT_EQ(sent.query.queryItemValue(q("post_ids"), QUrl::FullyDecoded), q("1,2,3"));
    EXPECT_EQ(sent.query.queryItems().size(), 1);
    EXPECT_EQ(sent.header("authorization"), QByteArray("Bearer access"));
    ASSERT_EQ(sets.size(), 3);
    EXPECT_EQ(sets[0].postId, 3);
    EXPECT_EQ(sets[1].images.first().assetId, q("a"));
}

TEST_F(PostMediaRepositoryTest, AnAnswerItCannotTrustFailsAsAnInvalidResponse)
{
    struct Case
    {
        const char *what;
        Json data;
        QString cause;
    };
    // The braces decide the JSON shape: {{"post_id", 1}} builds an object, so items is not a list
    // there, while {1} builds an array holding a number. In the last case the first item is valid,
    // yet the unknown state in the second fails the whole fetch instead of returning one set.
    for (const Case &c : {
             Case{"no items", Json::object(), q("响应 data 必须是 JSON 数组")},
             Case{"items not a list", {{"items", {{"post_id", 1}}}}, q("响应 data 必须是 JSON 数组")},
             Case{"data not an object", Json::array(), q("响应 data 必须是 JSON 对象")},
             Case{"an item not an object", {{"items", {1}}}, q("响应 data 必须是 JSON 对象")},
             Case{"one bad item fails the batch",
                  {{"items", {set(1, "a"), {{"post_id", 2}, {"state", "pending"}}}}},
                  q("未知图片状态")},
         }) {
        SCOPED_TRACE(c.what);
        // One reply is queued per case, so each fetch meets its own case's data.
        server.enqueue("GET", q("/api/v1/post-media"), FakeReply::envelope(c.data));
        const ApiException e = failureOf<ApiException>(repository->fetch({1, 2}));
        EXPECT_EQ(e.type(), ApiExceptionType::invalidResponse);
        EXPECT_EQ(causeOf(e), c.cause);
    }
}

TEST_F(PostMediaRepositoryTest, OnePostIsReadOnTheClientsOwnVersion)
{
    server.on("GET", q("/api/v1/posts/9"), FakeReply::envelope(postWithAssets()));
    const PostMediaSet detail = runTask(repository->fetchDetail(9));

    EXPECT_EQ(server.count("GET", q("/api/v1/posts/9")), 1);
    EXPECT_EQ(detail.postId, 9);
    EXPECT_TRUE(detail.available);
    // The total is the post's asset_count; with 2 of 12 images present, the set is not complete.
    EXPECT_EQ(detail.imageTotal, 12);
    EXPECT_FALSE(detail.complete);
    ASSERT_EQ(detail.images.size(), 2);
    EXPECT_EQ(detail.images[1].displayUrl(), q("https://img/a2"));
}

// A 404 or 405 from the batch endpoint leads to a second read of the post itself, while a 500 or
// 403 reaches the caller with its status code and causes no further request.
TEST_F(PostMediaRepositoryTest, TheFreshReadFallsBackToThePostOnlyWhenTheEndpointIsMissing)
{
    struct Case
    {
        const char *what;
        FakeReply batch;
        bool readsThePost;
        // The answer's first asset, or the failure's status code.
        QString assetId;
        // Empty marks a case that should succeed; otherwise assetId stays unused.
        std::optional<int> failedWith;
    };
    const std::vector<Case> cases = {
        {"answered", FakeReply::envelope({{"items", {set(9, "m1")}}}), false, q("m1"), {}},
        {"404 envelope", FakeReply::envelope(nullptr, 40400, q("不存在"), 404), true, q("a1"), {}},
        {"405 without an envelope", FakeReply::raw(405), true, q("a1"), {}},
        {"500", FakeReply::envelope(nullptr, 50000, q("服务异常"), 500), false, {}, 500},
        {"403", FakeReply::envelope(nullptr, 40300, q("无权查看"), 403), false, {}, 403},
    };
    // The post read can be answered in every case, so a wrong fallback on 500 or 403 would yield a
    // result and be noticed.
    server.on("GET", q("/api/v1/posts/9"), FakeReply::envelope(postWithAssets()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The server is shared by all cases and its count keeps growing, so only the difference
        // belongs to the current one.
        const int detailReadsBefore = server.count("GET", q("/api/v1/posts/9"));
        server.enqueue("GET", q("/api/v1/post-media"), c.batch);
        if (c.failedWith) {
            const ApiException e = failureOf<ApiException>(readFreshPostMedia(repository, 9));
            EXPECT_EQ(e.statusCode(), c.failedWith);
        } else {
            const PostMediaSet fresh = runTask(readFreshPostMedia(repository, 9));
            ASSERT_FALSE(fresh.images.isEmpty());
            EXPECT_EQ(fresh.images.first().assetId, c.assetId);
        }
        EXPECT_EQ(server.count("GET", q("/api/v1/posts/9")) - detailReadsBefore,
                  c.readsThePost ? 1 : 0);
    }

    // The batch call succeeds but covers post 8 when 9 was asked. That is a failure, not a missing
    // endpoint, so the last recorded request is still the batch one.
    server.enqueue("GET", q("/api/v1/post-media"), FakeReply::envelope({{"items", {set(8, "x")}}}));
    const ApiException missing = failureOf<ApiException>(readFreshPostMedia(repository, 9));
    EXPECT_EQ(missing.type(), ApiExceptionType::invalidResponse);
    EXPECT_EQ(causeOf(missing), q("缺少图片结果")) << "an answer about another post is no answer";
    EXPECT_EQ(server.requests().last().path, q("/api/v1/post-media"));
}

} // namespace
