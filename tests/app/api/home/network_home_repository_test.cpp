#include "app/api/home/network_home_repository.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

class HomeRepositoryTest : public ImRestTest
{
protected:
    NetworkHomeRepository repository{client};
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
    const Case cases[] = {
        {true,
         "PUT",
         {{"creator_id", 0}, {"is_following", true}, {"follower_count", 11}, {"changed", true},
          {"projection_pending", false}},
         {42, true, 11, true, false}},
        {false,
         "DELETE",
         {{"creator_id", 42}, {"is_following", false}, {"follower_count", 10}, {"changed", true},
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
    EXPECT_EQ(server.count("PUT", path), 2) << "no retry of its own";
}

} // namespace
