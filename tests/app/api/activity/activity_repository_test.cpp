/*
 * Checks how ActivityRepository and activityDetailProvider load one activity through a client that
 * talks to a fake server. Replies are registered first, the task is run to its end, and then the
 * decoded detail and the recorded requests are compared. The last test puts the same client into a
 * provider container to follow how long a loaded detail is kept.
 */
#include "app/api/activity/activity_repository.h"
#include "app/api/client/network_client_provider.h"
#include "framework/state/provider_container.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kPath = QStringLiteral("/api/v1/activities/7");

Json answer(const char *title)
{
    // The single topic is what a test reads back as participationTopic.
    return Json{{"id", 7},
                {"title", title},
                {"topics", Json::array({Json{{"id", 1}, {"name", "城市漫步"}, {"sort_order", 0}}})},
                {"can_participate", true}};
}

class ActivityRepositoryTest : public ImRestTest
{
protected:
    ActivityRepository repository{client};
};

TEST_F(ActivityRepositoryTest, OneActivityIsAPlainGetOfItsId)
{
    server.on("GET", kPath, FakeReply::envelope(answer("城市漫步季")));
    const ActivityDetail detail = runTask(repository.fetchDetail(7));
    EXPECT_EQ(detail.title, QStringLiteral("城市漫步季"));
    EXPECT_EQ(detail.participationTopic.name, QStringLiteral("城市漫步"));
    const RecordedRequest &sent = server.requests().last();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_TRUE(sent.rawQuery.isEmpty());
}

TEST_F(ActivityRepositoryTest, FailuresAndUndecodableActivitiesComeAsTheClientsApiException)
{
    // The message of the envelope has to reach the caller unchanged.
    server.enqueue("GET", kPath,
                   FakeReply::envelope(nullptr, 40401, QStringLiteral("活动不存在或已下线"), 404));
    const auto missing = thrownBy<ApiException>(repository.fetchDetail(7));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message(), QStringLiteral("活动不存在或已下线"));

    // A successful reply without a title and with an empty topic list: the decoder's
    // FormatException must arrive as the cause of an ApiException.
    server.enqueue("GET", kPath, FakeReply::envelope(Json{{"id", 7}, {"topics", Json::array()}}));
    const auto noTopic = thrownBy<ApiException>(repository.fetchDetail(7));
    ASSERT_TRUE(noTopic);
    EXPECT_EQ(noTopic->type(), ApiExceptionType::invalidResponse);
    EXPECT_TRUE(noTopic->causeAs<FormatException>());
}

TEST_F(ActivityRepositoryTest, TheDetailStaysLoadedWithoutListenersUntilInvalidated)
{
    ProviderContainer container({networkClientProvider.overrideWithValue(client)});
    // Queued replies are used up in order, so the title tells which request a value came from.
    server.enqueue("GET", kPath, FakeReply::envelope(answer("第一版")));
    server.enqueue("GET", kPath, FakeReply::envelope(answer("第二版")));
    {
        // The subscription ends with this block, and after it nothing listens to the provider.
        auto subscription = container.listen(activityDetailProvider(7),
                                             [](const AsyncValue<ActivityDetail> &) {});
        EXPECT_EQ(runTask(container.read(activityDetailProvider(7).future()).result()).title,
                  QStringLiteral("第一版"));
    }
    // A page that closed and opened again finds it without a request.
    drainEvents();
    EXPECT_EQ(runTask(container.read(activityDetailProvider(7).future()).result()).title,
              QStringLiteral("第一版"));
    EXPECT_EQ(server.count("GET", kPath), 1);

    // Only invalidating uses the second reply: the request count goes from 1 to 2.
    container.invalidate(activityDetailProvider(7));
    EXPECT_EQ(runTask(container.read(activityDetailProvider(7).future()).result()).title,
              QStringLiteral("第二版"));
    EXPECT_EQ(server.count("GET", kPath), 2);
}

} // namespace
