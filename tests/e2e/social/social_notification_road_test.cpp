// Desktop notifications of social events through the real window, the real
// stand-in and a notification service on the private session bus: while the
// complete account's window is up, another account sends it a friend
// request; one desktop notification appears, and clicking it opens the
// new-friends page. Runs last, in the home and world of the roads before.
#include "tests/e2e/road_test.h"
#include "tests/plugins/fake_notification_server.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kQing = QStringLiteral("13800000008"); // "阿青"
const QString kFeedLog = QStringLiteral("route=/api/v1/me/desktop-social-notifications status=200");

class SocialNotificationRoad : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(notifications.start())
            << "the private session bus takes a notification service";
        startStandin();
        startClient();
    }

    int feedPolls() { return standin->errors().count(kFeedLog); }

    test::FakeNotificationServer notifications;
};

TEST_F(SocialNotificationRoad, AFriendRequestRaisesOneNotificationAndItsClickOpensNewFriends)
{
    QWidget *page = reachOnTab(3, [&] { return driver->named("messages-page"); });
    ASSERT_NE(page, nullptr) << standin->output().toStdString();
    const auto [ended, endAnswer] =
        control(QStringLiteral("/control/friendships/end"),
                QJsonObject{{"phone", kCompleteAccount}, {"other_phone", kQing}});
    ASSERT_TRUE(ended == 200 || ended == 404) << endAnswer.toStdString();

    // The first poll only finds where the feed stands; the request comes after it.
    ASSERT_TRUE(driver->waitUntil([&] { return feedPolls() >= 1; }, 30000))
        << standin->errors().right(2000).toStdString();
    const auto [sent, sentAnswer] =
        control(QStringLiteral("/control/friend-requests"),
                QJsonObject{{"from_phone", kQing},
                            {"to_phone", kCompleteAccount},
                            {"message", QStringLiteral("周末一起徒步吗")}});
    ASSERT_EQ(sent, 200) << sentAnswer.toStdString();

    ASSERT_TRUE(driver->waitUntil([&] { return !notifications.notified.isEmpty(); }, 60000))
        << "a poll every 15 seconds finds the request";
    const int polls = feedPolls();
    ASSERT_TRUE(driver->waitUntil([&] { return feedPolls() > polls; }, 30000))
        << "one more poll, to see that it adds nothing";
    ASSERT_EQ(notifications.notified.size(), 1);
    const auto shown = notifications.notified.first();
    EXPECT_EQ(shown.summary, QStringLiteral("Sorvane 事务通知"));
    EXPECT_EQ(shown.body, QStringLiteral("你有新的好友事务，请打开查看"));
    EXPECT_EQ(driver->named(QStringLiteral("new_friends_page")), nullptr);

    notifications.invokeAction(shown.id, QStringLiteral("default"));
    // The page is looked for as shown, not as painted: under the offscreen
    // platform a page pushed from a notification click reports no visible
    // region.
    QWidget *newFriends =
        driver->waitFor([&] { return WindowDriver::anywhere(QStringLiteral("new_friends_page")); });
    ASSERT_NE(newFriends, nullptr) << "the click opens the new-friends page\n"
                                   << standin->errors().right(3000).toStdString();
    driver->snapshot(QStringLiteral("social_notification_new_friends"));
}

} // namespace
