/*
 * Checks who is seen as online, and who is told when that changes. Status is read in two ways: by
 * asking for it, and from the events that a subscribed device records. Both follow logins, logouts
 * and devices that vanish, and the script can set a status directly until it is cleared again.
 */
#include "im_sim_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

class PresenceTest : public ImSimTest
{
protected:
    // A missing status becomes -1, so it fails the caller's comparison and is not read from an
    // empty optional.
    int statusOf(Device &asker, const QString &user)
    {
        const auto result = await(asker.sdk->getUserStatus({user}));
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.data->size(), 1);
        return int(result.data->first().statusType().value_or(-1));
    }
};

TEST_F(PresenceTest, StatusFollowsLoginLogoutAndLostConnections)
{
    auto alice = loggedIn(QStringLiteral("alice"));
    // A user who has not logged in yet looks the same as one who logged out.
    EXPECT_EQ(statusOf(*alice, QStringLiteral("bob")), V2TIM_USER_STATUS_UNLOGINED);
    auto bob = loggedIn(QStringLiteral("bob"));
    EXPECT_EQ(statusOf(*alice, QStringLiteral("bob")), V2TIM_USER_STATUS_ONLINE);
    bob.reset(); // the device goes away without logging out
    EXPECT_EQ(statusOf(*alice, QStringLiteral("bob")), V2TIM_USER_STATUS_OFFLINE);
    bob = loggedIn(QStringLiteral("bob"));
    ASSERT_EQ(await(bob->sdk->logout()).code, 0);
    EXPECT_EQ(statusOf(*alice, QStringLiteral("bob")), V2TIM_USER_STATUS_UNLOGINED);
}

TEST_F(PresenceTest, SubscribersHearChangesUntilTheyUnsubscribe)
{
    auto alice = loggedIn(QStringLiteral("alice"));
    // Subscribed before bob logs in, so his login is the first change alice hears of.
    ASSERT_EQ(await(alice->sdk->subscribeUserStatus({QStringLiteral("bob")})).code, 0);
    auto bob = loggedIn(QStringLiteral("bob"));
    settle();
    ASSERT_EQ(await(bob->sdk->logout()).code, 0);
    script.setUserStatus(QStringLiteral("bob"), V2TIM_USER_STATUS_OFFLINE);
    script.setUserStatus(QStringLiteral("bob"), V2TIM_USER_STATUS_OFFLINE); // no change, no news
    // Clearing the scripted status brings back the real one. The events are 1 for the login, 3 for
    // the logout, 2 for the scripted offline, nothing for its repetition, and 3 again here.
    script.clearUserStatus(QStringLiteral("bob"));
    settle();
    EXPECT_EQ(alice->heard->events.filter(QStringLiteral("status:")),
              QStringList({"status:bob=1", "status:bob=3", "status:bob=2", "status:bob=3"}));

    ASSERT_EQ(await(alice->sdk->unsubscribeUserStatus({QStringLiteral("bob")})).code, 0);
    // Emptied so that the earlier changes can't be taken for news that came after unsubscribing.
    alice->heard->events.clear();
    bob = loggedIn(QStringLiteral("bob"), QStringLiteral("bob2"));
    settle();
    EXPECT_TRUE(alice->heard->events.filter(QStringLiteral("status:")).isEmpty());

    // Carol never subscribed and hears nothing.
    auto carol = loggedIn(QStringLiteral("carol"));
    ASSERT_EQ(await(bob->sdk->logout()).code, 0);
    settle();
    EXPECT_TRUE(carol->heard->events.filter(QStringLiteral("status:")).isEmpty());
}

TEST_F(PresenceTest, BadStatusRequestsAreRefused)
{
    auto alice = loggedIn(QStringLiteral("alice"));
    EXPECT_EQ(await(alice->sdk->getUserStatus({})).code, ERR_INVALID_PARAMETERS);
    // The blank makes this id invalid. An empty list is refused as well, for queries and for
    // subscriptions.
    EXPECT_EQ(await(alice->sdk->subscribeUserStatus({QStringLiteral("bad id")})).code,
              ERR_INVALID_PARAMETERS);
    EXPECT_EQ(await(alice->sdk->subscribeUserStatus({})).code, ERR_INVALID_PARAMETERS);
}

} // namespace
