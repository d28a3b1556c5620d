/*
 * Checks how feed requests ask for the v2 comment presentation and how replies are held to it. The
 * fixture puts the interceptor into a client built by the app's factory: on the paths the policy
 * lists, a GET gains a query parameter and its answer must repeat the value, or the call fails.
 * Tests queue replies on the fake server and inspect both outcome and recorded query; the policy's
 * path matching is tested alone, without a server.
 */
#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client.h"
#include "app/api/post/comment_presentation_interceptor.h"
#include "app/api/post/comment_presentation_policy.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// A decoder that hands the envelope's data back untouched, so that a test can look at the raw
// fields.
const auto asJson = [](const json &data) { return data; };

// Leaving code out demands that the exception carries none. That tells a refusal made in the
// client from a failure the service reported, since both have the type business.
void expectApiException(const ApiException &e, ApiExceptionType type, const QString &message,
                        std::optional<qint64> code = std::nullopt)
{
    EXPECT_EQ(e.type(), type) << e.toString().toStdString();
    EXPECT_EQ(e.message(), message);
    EXPECT_EQ(e.code(), code);
}

// A client of the app's kind with the comment presentation at its stage.
class CommentPresentationTest : public ::testing::Test
{
protected:
    // The order of declaration matters: build() runs while client is being initialised and reads
    // clock, server and session.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("t", "r")};
    NetworkClient client{
        build({{InterceptorStage::Reply, std::make_shared<CommentPresentationInterceptor>()}}),
        nullptr};

    // Takes the interceptors as an argument so that a test can also build the same client without
    // them.
    std::shared_ptr<HttpClient> build(std::vector<StagedInterceptor> interceptors)
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        options.interceptors = std::move(interceptors);
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }
};

} // namespace

TEST_F(CommentPresentationTest, AsksForCommentPresentationAndRequiresItsEcho)
{
    const json confirmed = {{"code", 0},
                            {"data", {{"comment_presentation", "v2"}, {"items", json::array()}}}};
    // Four replies wait for the four reads below, used up in this order: the right echo, no echo,
    // the wrong echo "v1", and a failure of the service itself.
    server.enqueue("GET", "/api/v1/home", FakeReply::json(confirmed));
    server.enqueue("GET", "/api/v1/home",
                   FakeReply::json({{"code", 0}, {"data", {{"items", json::array()}}}}));
    server.enqueue("GET", "/api/v1/home",
                   FakeReply::json({{"code", 0}, {"data", {{"comment_presentation", "v1"}}}}));
    server.enqueue("GET", "/api/v1/home",
                   FakeReply::json({{"code", 40001}, {"message", "维护中"}}));

    // The caller's own parameter has to survive next to the one the interceptor adds.
    RequestArgs args;
    args.queryParameters = {{"tab", "hot"}};
    EXPECT_EQ(runTask(client.get(QStringLiteral("/home"), asJson, args))["comment_presentation"],
              "v2");
    const QString unsupported = QStringLiteral("当前服务版本暂不支持评论展示规则，请稍后重试");
    expectApiException(failureOf<ApiException>(client.get(QStringLiteral("/home"), asJson)),
                       ApiExceptionType::business, unsupported);
    expectApiException(failureOf<ApiException>(client.get(QStringLiteral("/home"), asJson)),
                       ApiExceptionType::business, unsupported);
    // This answer has no echo either, yet the service's own message and code must win over the
    // complaint about an unsupported version.
    expectApiException(failureOf<ApiException>(client.get(QStringLiteral("/home"), asJson)),
                       ApiExceptionType::business, QStringLiteral("维护中"), 40001);

    const auto sent = server.requestsTo("GET", "/api/v1/home");
    EXPECT_EQ(sent.first().query.queryItemValue("comment_presentation"), QStringLiteral("v2"));
    EXPECT_EQ(sent.first().query.queryItemValue("tab"), QStringLiteral("hot"));

    // Neither answer echoes the presentation and both calls must still succeed: /home/banners is
    // not a listed path, and a POST to /home is not a GET.
    server.on("GET", "/api/v1/home/banners", FakeReply::envelope({}));
    server.on("POST", "/api/v1/home", FakeReply::envelope({}));
    runTask(client.get(QStringLiteral("/home/banners"), asJson));
    runTask(client.post(QStringLiteral("/home"), asJson));
    EXPECT_FALSE(server.requestsTo("GET", "/api/v1/home/banners")
                     .first()
                     .query.hasQueryItem("comment_presentation"));
    EXPECT_FALSE(server.requestsTo("POST", "/api/v1/home")
                     .first()
                     .query.hasQueryItem("comment_presentation"));

    // Without the interceptor the same GET carries no parameter and an answer without the echo
    // passes, so both effects come from the interceptor and not from the client underneath.
    NetworkClient plain(build({}), nullptr);
    server.enqueue("GET", "/api/v1/home", FakeReply::envelope({}));
    runTask(plain.get(QStringLiteral("/home"), asJson));
    EXPECT_FALSE(
        server.requestsTo("GET", "/api/v1/home").last().query.hasQueryItem("comment_presentation"));
}

TEST(CommentPresentationPolicy, AppliesToTheListedPathsExactly)
{
    struct Case
    {
        const char *path;
        bool applies;
    };
    // Paths are given without the /api/v1 prefix and must match as a whole and in case. An id
    // needs at least one digit, so both "ab" and an empty segment are refused. The newline case
    // matters for regular expressions, where $ also matches just before a final line break.
    const Case cases[] = {
        {"/home", true},
        {"/feeds/discovery", true},
        {"/feeds/following", true},
        {"/me/posts", true},
        {"/me/bookmarks", true},
        {"/communities/12/posts", true},
        {"/users/3/profile", true},
        {"/users/3/posts", true},
        {"/creators/9", true},
        {"/creators/9/posts", true},
        {"/search/results", true},
        {"/home/banners", false},
        {"/home/", false},
        {"/home\n", false},
        {"/Home", false},
        {"/communities/ab/posts", false},
        {"/communities//posts", false},
        {"/creators/9/followers", false},
        {"/api/v1/home", false},
        {"/feeds/recommend", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommentPresentationPolicy::applies(QString::fromLatin1(c.path)), c.applies)
            << c.path;
    // The digit is an Arabic one, which a Unicode-aware digit class would accept. It cannot be
    // written in Latin-1, hence it stands outside the table.
    EXPECT_FALSE(CommentPresentationPolicy::applies(QStringLiteral("/users/١/posts")))
        << "only ASCII digits";
}
