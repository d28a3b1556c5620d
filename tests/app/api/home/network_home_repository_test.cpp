/*
 * Checks how NetworkHomeRepository turns follow switches and home fetches into REST requests and
 * how it decodes the answers. A test sets an answer on the fixture's fake server, runs the
 * repository's task to its end with runTask or thrownBy, then compares the recorded request, the
 * decoded value or the error. One test also sends its fetches through a client with a recording
 * cache loader, so that the section and view given to the cache can be compared. Times come from
 * the fixture's clock, which the repository shares.
 */
#include "app/api/home/network_home_repository.h"
#include "framework/time/iso_date_time.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// Passes every load to the service and notes the section and view it was for.
class RecordingDisplayCache final : public DisplayCacheLoader
{
public:
    // Section first, view second, in the order of the calls.
    QList<std::pair<QString, QString>> loads;

    // Claims to be active although it stores nothing, as load() goes to the service each time.
    bool isActive() const override { return true; }
    QCoro::Task<Json> load(QString, QString section, Fetch fetch, Check check, QString view,
                           FailureNotice, StoredCopies) override
    {
        // Noted at the call, before the fetch starts, so a load that fails later is listed too.
        loads.append({section, view});
        return fetched(std::move(fetch), std::move(check));
    }

private:
    // Both callables are taken by value, so they live in the coroutine's frame and outlast the
    // suspension at co_await.
    static QCoro::Task<Json> fetched(Fetch fetch, Check check)
    {
        Json data = co_await fetch();
        // Runs before the data is handed back: if the check throws, the caller gets the exception
        // and no data.
        check(data);
        co_return data;
    }
};

class HomeRepositoryTest : public ImRestTest
{
protected:
    NetworkHomeRepository repository{client, clock};
};

TEST_F(HomeRepositoryTest, FollowIsAPutAndUnfollowADeleteOnTheCreatorWithoutBody)
{
    struct Case
    {
        bool following;
        QByteArray method;
        Json answer;
        HomeFollowState expected;
    };
    // The first answer carries creator_id 0, yet the expected state has 42, the id passed to the
    // call: a zero id from the service must not reach the result.
    const Case cases[] = {
        {true,
         "PUT",
         {{"creator_id", 0},
          {"is_following", true},
          {"follower_count", 11},
          {"changed", true},
          {"projection_pending", false}},
         {42, true, 11, true, false}},
        {false,
         "DELETE",
         {{"creator_id", 42},
          {"is_following", false},
          {"follower_count", 10},
          {"changed", true},
          {"projection_pending", true}},
         {42, false, 10, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method.toStdString());
        server.on(c.method, QStringLiteral("/api/v1/me/followed-creators/42"),
                  FakeReply::envelope(c.answer));
        EXPECT_EQ(runTask(repository.setCreatorFollow(42, c.following)), c.expected);
        const RecordedRequest &sent = server.requests().last();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_TRUE(sent.body.isEmpty());
        EXPECT_TRUE(sent.rawQuery.isEmpty());
        EXPECT_FALSE(sent.header("idempotency-key").has_value())
            << "a state switch may be repeated as it is";
    }
}

TEST_F(HomeRepositoryTest, FailuresComeAsTheClientsApiException)
{
    const QString path = QStringLiteral("/api/v1/me/followed-creators/5");
    // An array is valid JSON but no object. The client reports invalidResponse and keeps the
    // format error as its cause.
    server.enqueue("PUT", path, FakeReply::envelope(Json::array({1})));
    const std::optional<ApiException> notObject =
        thrownBy<ApiException>(repository.setCreatorFollow(5, true));
    ASSERT_TRUE(notObject);
    EXPECT_EQ(notObject->type(), ApiExceptionType::invalidResponse);
    const std::optional<FormatException> cause = notObject->causeAs<FormatException>();
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->message(), QStringLiteral("响应 data 必须是 JSON 对象"));

    server.enqueue("PUT", path,
                   FakeReply::envelope(nullptr, 40901, QStringLiteral("不能关注自己"), 409));
    const std::optional<ApiException> refused =
        thrownBy<ApiException>(repository.setCreatorFollow(5, true));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), QStringLiteral("不能关注自己"));
    // Two calls, two requests: neither the malformed answer nor the 409 led to another attempt.
    EXPECT_EQ(server.count("PUT", path), 2) << "no retry of its own";
}

TEST_F(HomeRepositoryTest, RecommendGoesWithoutAQueryAndOtherKeysAsCategory)
{
    auto cache = std::make_shared<RecordingDisplayCache>();
    NetworkHomeRepository cached(std::make_shared<NetworkClient>(buildHttp(), cache), clock);
    server.on("GET", q("/api/v1/home"), FakeReply::envelope(Json::object()));

    // Both repositories must send the same query, so putting a cache in between may not change the
    // request.
    for (NetworkHomeRepository *through : {&repository, &cached}) {
        runTask(through->fetchHome(q("recommend")));
        EXPECT_TRUE(server.requests().last().rawQuery.isEmpty());
        runTask(through->fetchHome(q("美食 & 旅行")));
        // The key holds spaces and an ampersand. Sent unencoded, the ampersand would split the
        // query in two, which the item count of 1 below would show.
        EXPECT_EQ(server.requests().last().query.queryItemValue(q("category"), QUrl::FullyDecoded),
                  q("美食 & 旅行"));
        EXPECT_EQ(server.requests().last().query.queryItems().size(), 1);
    }
    // Four fetches were made, but only the two through the cached repository are listed. The view
    // keeps "recommend" even though the request leaves it out.
    const QList<std::pair<QString, QString>> expected = {{q("home"), q("home:recommend")},
                                                         {q("home"), q("home:美食 & 旅行")}};
    EXPECT_EQ(cache->loads, expected);
}

TEST_F(HomeRepositoryTest, TheContentIsDecodedWithTheClocksNow)
{
    // 90 seconds before the fixture's now is one full minute, hence the label 1分钟前 below. Taking
    // the time from the same clock keeps the label independent of when the test runs.
    const QString published = IsoDateTime::formatUtc(clock->nowUtc().addSecs(-90));
    server.on("GET", q("/api/v1/home"),
              FakeReply::envelope(
                  {{"categories", Json::array({{{"code", "food"}, {"name", " "}}})},
                   {"banners", Json::array({{{"id", 1}, {"target_type", "creator"}}})},
                   {"category_operations", Json::array({{{"id", 2}}})},
                   {"featured_creators", Json::array({{{"id", 3}, {"is_following", "true"}}})},
                   {"new_creator_posts",
                    Json::array({{{"id", 4}, {"published_at", published.toStdString()}}})}}));
    const HomeContent content = runTask(repository.fetchHome(q("food")));
    // The recommend entry comes first although the answer does not list it, and the blank name of
    // "food" is replaced by its code.
    EXPECT_EQ(content.categories,
              (QList<HomeCategory>{HomeCategory::recommend(), {q("food"), q("food")}}));
    ASSERT_EQ(content.banners.size(), 1);
    EXPECT_EQ(content.banners[0].targetType, q("creator"));
    ASSERT_EQ(content.categoryOperations.size(), 1);
    ASSERT_EQ(content.featuredCreators.size(), 1);
    // The text "true" is no JSON boolean and reads as false.
    EXPECT_FALSE(content.featuredCreators[0].isFollowing);
    ASSERT_EQ(content.newCreatorPosts.size(), 1);
    EXPECT_EQ(content.newCreatorPosts[0].joinedLabel, q("1分钟前"));
}

TEST_F(HomeRepositoryTest, AHomeAnswerWithoutAnObjectFailsAndErrorsPassUnchanged)
{
    const QString path = q("/api/v1/home");
    // Even an empty array is refused; it does not count as an empty home.
    server.enqueue("GET", path, FakeReply::envelope(Json::array()));
    const std::optional<ApiException> notObject =
        thrownBy<ApiException>(repository.fetchHome(q("recommend")));
    ASSERT_TRUE(notObject);
    const std::optional<FormatException> cause = notObject->causeAs<FormatException>();
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->message(), q("响应 data 必须是 JSON 对象"));

    server.enqueue("GET", path, FakeReply::envelope(nullptr, 40401, q("分类不存在")));
    const std::optional<ApiException> refused =
        thrownBy<ApiException>(repository.fetchHome(q("gone")));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), q("分类不存在"));
    EXPECT_EQ(server.count("GET", path), 2) << "no retry of its own";
}

} // namespace
