// The watermark policy and the publication calls against a loopback server.
#include "app/api/client/http_client_factory.h"
#include "app/api/post/network_post_publication_repository.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Reading and saving use the same path and differ only in the method.
const QString kPolicy = QStringLiteral("/api/v2/me/post-watermark");

// The token is built from the version, so 13 gives "tok-13" and a test can tell which reply a
// policy was decoded from.
Json policyJson(qint64 version = 12)
{
    return {{"eligible", true},         {"available", true},
            {"enabled", true},          {"scopes", {"creator", "community"}},
            {"watermark_text", "阿澈"}, {"token", "tok-" + std::to_string(version)},
            {"version", version}};
}

// The initialiser of client runs buildHttp, which needs clock, server and session, and repository
// needs client. The declaration order must therefore be kept.
class PostPublicationRepositoryTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("access", "refresh")};
    std::shared_ptr<NetworkClient> client = std::make_shared<NetworkClient>(buildHttp(), nullptr);
    NetworkPostPublicationRepository repository{client};

    std::shared_ptr<HttpClient> buildHttp()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }
};

// The version travels in the If-Match header and the new settings in the body. The returned policy
// is decoded from the PUT reply, hence version 13 after a save based on 12.
TEST_F(PostPublicationRepositoryTest, SavingSendsTheQuotedVersionAndTheScopesAsGiven)
{
    server.on("GET", kPolicy, FakeReply::envelope(policyJson(12)));
    server.on("PUT", kPolicy, FakeReply::envelope(policyJson(13)));
    const PostWatermarkPolicy current = runTask(repository.readPolicy());
    EXPECT_EQ(current.version, 12);

    // The policy just read is passed in because the save takes its version from it; the scopes
    // given here replace the ones it holds.
    const PostWatermarkPolicy saved = runTask(repository.savePolicy(
        current, false, {QStringLiteral("creator"), QStringLiteral("personal")}));

    ASSERT_EQ(server.requestsTo("PUT", kPolicy).size(), 1);
    const RecordedRequest sent = server.requestsTo("PUT", kPolicy).first();
    // The double quotes are part of the header value, as the entity-tag syntax of HTTP requires.
    EXPECT_EQ(sent.header("if-match"), QByteArray("\"12\""));
    // Comparing raw bytes also fixes the key order and shows that neither version nor token is
    // sent in the body.
    EXPECT_EQ(sent.body, QByteArray(R"({"enabled":false,"scopes":["creator","personal"]})"));
    EXPECT_EQ(saved.version, 13);
    EXPECT_EQ(saved.token, QStringLiteral("tok-13"));
}

TEST_F(PostPublicationRepositoryTest, AConflictAndAMisshapenPolicyFailAsApiExceptions)
{
    server.enqueue("PUT", kPolicy,
                   FakeReply::envelope(nullptr, 40904, QStringLiteral("设置已被修改"), 409));
    // The policy is built straight from JSON, so no read comes before the PUT and the queued
    // conflict is the first reply used.
    const ApiException conflict = failureOf<ApiException>(
        repository.savePolicy(PostWatermarkPolicy::fromJson(policyJson()), true, {}));
    EXPECT_EQ(conflict.code(), 40904);

    Json odd = policyJson();
    // A plain string where a list belongs must fail the read, not count as a single scope.
    odd["scopes"] = "creator";
    server.enqueue("GET", kPolicy, FakeReply::envelope(odd));
    EXPECT_EQ(failureOf<ApiException>(repository.readPolicy()).type(),
              ApiExceptionType::invalidResponse);
}

// The idempotency key goes into a header and stays out of the body. The source ids keep the
// caller's order, "b" before "a".
TEST_F(PostPublicationRepositoryTest, PrepareSendsItsKeyAndTheFieldsInOrder)
{
    const QString path = QStringLiteral("/api/v2/post-publications/prepare");
    server.on("POST", path,
              FakeReply::envelope({{"id", "pub-1"},
                                   {"state", "ready"},
                                   {"image_urls", {"https://img/1", "https://img/2"}}}));
    // Designated initialisers must follow the order in which the fields are declared, and a field
    // left out takes its default.
    const PreparedPostImages prepared =
        runTask(repository.prepare({.postType = QStringLiteral("community"),
                                    .communityId = 5,
                                    .policyToken = QStringLiteral("tok"),
                                    .sourceIds = {QStringLiteral("b"), QStringLiteral("a")},
                                    .idempotencyKey = QStringLiteral("key-1")}));

    const RecordedRequest sent = server.requestsTo("POST", path).first();
    EXPECT_EQ(sent.header("idempotency-key"), QByteArray("key-1"));
    EXPECT_EQ(sent.body, QByteArray(R"({"post_type":"community","community_id":5,)"
                                    R"("policy_token":"tok","source_ids":["b","a"]})"));
    EXPECT_EQ(prepared.id, QStringLiteral("pub-1"));
    EXPECT_EQ(prepared.imageUrls.size(), 2);
    // The reply has no post_id, which leaves the optional empty without failing the decode.
    EXPECT_FALSE(prepared.postId);

    // Without a communityId the key is missing from the body altogether; it is not sent as null.
    runTask(repository.prepare({.postType = QStringLiteral("personal"),
                                .policyToken = QStringLiteral("tok"),
                                .sourceIds = {QStringLiteral("a")},
                                .idempotencyKey = QStringLiteral("key-2")}));
    EXPECT_FALSE(server.requestsTo("POST", path).last().jsonBody().contains("community_id"));
}

// The id holds a space and a slash. Left raw, the slash would split it into two path segments, so
// it must go out as a%20b%2Fc.
TEST_F(PostPublicationRepositoryTest, PublishUsesTheEncodedIdAsPathAndKey)
{
    const QString id = QStringLiteral("a b/c");
    // The reply is registered under the decoded path; rawPath below is what shows the encoding.
    server.on("POST", QStringLiteral("/api/v2/post-publications/a b/c/publish"),
              FakeReply::envelope({{"id", 77}, {"content", "你好"}}));
    const FeedPost post = runTask(repository.publish(id, {.postType = QStringLiteral("personal"),
                                                          .content = QStringLiteral("你好"),
                                                          .topicIds = {3, 1},
                                                          .activityId = 9,
                                                          .locationText = QStringLiteral("杭州"),
                                                          .showLocation = false}));
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest &sent = server.requests().first();
    EXPECT_EQ(sent.rawPath, QStringLiteral("/api/v2/post-publications/a%20b%2Fc/publish"));
    // Only the path is encoded: the header carries the same id as plain UTF-8 bytes.
    EXPECT_EQ(sent.header("idempotency-key"), id.toUtf8());
    // The false flag is written out instead of being dropped, and the topic ids stay in the given
    // order, 3 before 1.
    EXPECT_EQ(sent.body, QString::fromUtf8(R"({"post_type":"personal","content":"你好",)"
                                           R"("topic_ids":[3,1],"activity_id":9,)"
                                           R"("location_text":"杭州","show_location":false})")
                             .toUtf8());
    EXPECT_EQ(post.id, 77);
}

// The post id may arrive as a number or as a numeric string: 45 and "123" are both read. Text such
// as "x" or a missing field gives an empty optional, and the status read still succeeds.
TEST_F(PostPublicationRepositoryTest, StatusReadsThePostIdLeniently)
{
    const QString path = QStringLiteral("/api/v2/post-publications/p1");
    // The first element spells out the pair type and the remaining braces convert to it, so an
    // explicitly typed pair has to be present in the list.
    for (const auto &[postId, expected] : {std::pair{Json("123"), std::optional<qint64>(123)},
                                           {Json(45), std::optional<qint64>(45)},
                                           {Json("x"), std::nullopt},
                                           {Json(), std::nullopt}}) {
        Json data = {{"id", "p1"}, {"state", "published"}, {"image_urls", Json::array()}};
        // A null here means that the field is left out of the reply, not sent as null.
        if (!postId.is_null())
            data["post_id"] = postId;
        server.enqueue("GET", path, FakeReply::envelope(data));
        EXPECT_EQ(runTask(repository.status(QStringLiteral("p1"))).postId, expected)
            << postId.dump();
    }
    // The leniency covers the post id only. An empty image_urls list was accepted above, but a
    // reply without the key fails as an invalid response.
    server.enqueue("GET", path, FakeReply::envelope({{"id", "p1"}, {"state", "ready"}}));
    EXPECT_EQ(failureOf<ApiException>(repository.status(QStringLiteral("p1"))).type(),
              ApiExceptionType::invalidResponse);
}

} // namespace
