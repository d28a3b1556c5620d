/*
 * Checks how share links are created, share events recorded and share tokens resolved, using the
 * fixture's client against its loopback server. Each test sets the replies for a route first, then
 * runs the repository call and reads back what the server received. Bodies and headers are
 * compared as sent, which pins member order, number types and the fresh ids. Failures are followed
 * from the service's envelope to the ApiException the caller sees.
 */
#include "app/api/share/network_share_repository.h"
#include "app/core/errors/api_exception.h"
#include "tests/app/api/im/rest_fixture.h"

#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

using ShareRepositoryTest = ImRestTest;

// Accepts a version 4 UUID in lower case: the third group must start with 4 and the fourth with 8,
// 9, a or b. An upper-case id or one in braces does not match.
bool isUuid(const QByteArray &text)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return uuid.match(QString::fromLatin1(text)).hasMatch();
}

// Serves both as the reply and as the source of the expected link. The ids are texts here, and
// share_id must still come out as the number 42.
const Json kLinkData = {{"share_id", "42"},
                        {"share_url", "https://api.sorvane.example/s/tok"},
                        {"disclosure_mode", "public_summary"},
                        {"presentation", {{"title", "周末"}, {"metrics", {{"like_count", 3}}}}},
                        {"app_target", {{"type", "post"}, {"id", "12"}}}};

TEST_F(ShareRepositoryTest, CreatingALinkPostsTheTargetUnderAFreshKeyEachTime)
{
    server.on("POST", QStringLiteral("/api/v1/share-links"), FakeReply::envelope(kLinkData));
    NetworkShareRepository repository(client);
    const ShareTarget target{QStringLiteral("post"), 12};
    const ShareLink first = runTask(repository.createLink(target));
    const ShareLink second = runTask(repository.createLink(target));

    // Shows that the repository hands on the decoded link untouched. Both sides use the same
    // decoder, so a decoding mistake would cancel out; the check of shareId against a plain number
    // is there to catch that.
    EXPECT_EQ(first, ShareLink::fromJson(kLinkData));
    EXPECT_EQ(first.shareId, 42);
    EXPECT_EQ(second, first);
    const auto requests = server.requestsTo("POST", QStringLiteral("/api/v1/share-links"));
    ASSERT_EQ(requests.size(), 2); // nothing cached
    // The members in this order, the id as a number.
    EXPECT_EQ(requests[0].body, QByteArray(R"({"target_type":"post","target_id":12})"));
    // The header lookup may come back empty, so both results are asserted before they are
    // dereferenced.
    const auto key1 = requests[0].header("idempotency-key");
    const auto key2 = requests[1].header("idempotency-key");
    ASSERT_TRUE(key1 && key2);
    EXPECT_TRUE(isUuid(*key1)) << key1->toStdString();
    // The target is the same both times, yet the keys must differ: under a repeated key, a service
    // that honours idempotency keys could take the second creation for a retry of the first.
    EXPECT_NE(*key1, *key2);
}

TEST_F(ShareRepositoryTest, ALinkThatIsNoObjectOrARefusalFailsWithTheClientsError)
{
    NetworkShareRepository repository(client);
    // The envelope itself is valid but its data is the array [1]. The caller gets an ApiException
    // of type invalidResponse, with the FormatException kept as its cause rather than thrown bare.
    server.enqueue("POST", QStringLiteral("/api/v1/share-links"),
                   FakeReply::envelope(Json::array({1})));
    const auto notObject =
        failureOf<ApiException>(repository.createLink({QStringLiteral("post"), 1}));
    EXPECT_EQ(notObject.type(), ApiExceptionType::invalidResponse);
    ASSERT_TRUE(notObject.causeAs<FormatException>());
    EXPECT_EQ(notObject.causeAs<FormatException>()->message(),
              QStringLiteral("响应 data 必须是 JSON 对象"));

    // Here the service itself refuses, so the message shown is the one from the envelope.
    server.enqueue("POST", QStringLiteral("/api/v1/share-links"),
                   FakeReply::envelope(nullptr, 40401, QStringLiteral("帖子不存在或已删除"), 404));
    const auto missing =
        failureOf<ApiException>(repository.createLink({QStringLiteral("post"), 99}));
    EXPECT_EQ(missing.message(), QStringLiteral("帖子不存在或已删除"));
}

TEST_F(ShareRepositoryTest, AnEventCarriesItsTypeModeAndAFreshClientEventId)
{
    const QString path = QStringLiteral("/api/v1/share-links/42/events");
    // The reply's data has a member nobody asked for, and recording still succeeds: the answer's
    // content does not matter to the caller.
    server.on("POST", path, FakeReply::envelope({{"anything", true}}));
    NetworkShareRepository repository(client);
    runTask(repository.recordEvent(42, QStringLiteral("copy_link"), QStringLiteral("link")));
    runTask(repository.recordEvent(42, QStringLiteral("poster_save"), QStringLiteral("poster")));

    const auto requests = server.requestsTo("POST", path);
    ASSERT_EQ(requests.size(), 2);
    const Json body = requests[0].jsonBody();
    // The first 50 bytes end inside the name client_event_id, just before its value, which differs
    // on each call. That fixes the order of the members without depending on the random part.
    EXPECT_EQ(requests[0].body.left(50),
              QByteArray(R"({"event_type":"copy_link","share_mode":"link","cli)"));
    ASSERT_TRUE(body["client_event_id"].is_string());
    EXPECT_TRUE(isUuid(QByteArray::fromStdString(body["client_event_id"].get<std::string>())));
    // Two events on the same link must have different ids, or they could not be told apart.
    EXPECT_NE(body["client_event_id"], requests[1].jsonBody()["client_event_id"]);
    EXPECT_EQ(requests[1].jsonBody()["event_type"], "poster_save");

    // The repository reports a failure; dropping it is the service's business.
    server.enqueue("POST", path, FakeReply::envelope(nullptr, 50000, QStringLiteral("坏了"), 500));
    // The queued reply is taken ahead of the standing one set at the top, so this call fails
    // although the route still has a good answer.
    EXPECT_THROW(
        runTask(repository.recordEvent(42, QStringLiteral("copy_link"), QStringLiteral("link"))),
        ApiException);
}

TEST_F(ShareRepositoryTest, ResolvingSendsTheTokenAsOneSegmentOffTheBase)
{
    // Left unescaped, the slash would split the token into two path segments and the question mark
    // would start a query.
    const QString token = QStringLiteral("a/b?c");
    // The route as the server reads the path back.
    const QString routePath =
        QUrl(QStringLiteral("http://h/api/public/v1/shares/a%2Fb%3Fc"), QUrl::StrictMode).path();
    server.on("GET", routePath,
              FakeReply::envelope(
                  {{"status", "available"}, {"app_target", {{"type", "creator"}, {"id", 5}}}}));
    NetworkShareRepository repository(client);
    // The target's id is a number in this reply, and it is compared as the number 5.
    EXPECT_EQ(runTask(repository.resolveTarget(token)),
              (ShareTarget{QStringLiteral("creator"), 5}));
    ASSERT_EQ(server.requests().size(), 1);
    // Compared in raw form, because once the path is decoded an escaped slash can't be told from a
    // real separator. It also shows the public route, which does not lie under /api/v1.
    EXPECT_EQ(server.requests().first().rawPath, QStringLiteral("/api/public/v1/shares/a%2Fb%3Fc"));
}

} // namespace
