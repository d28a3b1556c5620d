/*
 * Passes push data to the social push refresh and checks what it reloads or raises. SetUp scripts
 * empty answers, subscribes to providers a push may touch and waits for their first loads.
 * refresh() then snapshots request counts and counters, applies one push, waits for the reloads
 * and returns the differences as strings to compare with the table. The cases share one server and
 * container, so only differences mean anything, not totals.
 */
#include "app/api/chat_group/group_governance_repository.h"
#include "app/api/friend/friend_providers.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "app/stores/messages/social_invitation_refresh.h"
#include "app/viewmodels/friend/friend_request_providers.h"
#include "app/viewmodels/social_push/social_push_refresh.h"
#include "social_world.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kSummary = QStringLiteral("/api/v1/message-center/summary");
const QString kRequests = QStringLiteral("/api/v1/friend_requests");
const QString kFriends = QStringLiteral("/api/v1/friends");

class SocialPushRefreshTest : public SocialWorldTest
{
protected:
    void SetUp() override
    {
        const Json empty = {
            {"items", Json::array()}, {"has_more", false}, {"next_cursor", nullptr}};
        server.on("GET", kSummary, FakeReply::envelope(Json::object()));
        server.on("GET", kRequests, FakeReply::envelope(empty));
        server.on("GET", kFriends, FakeReply::envelope(empty));
        ProviderContainer &c = container();
        held.push_back(c.listen(messageCenterSummaryProvider, [](const auto &...) {}));
        held.push_back(c.listen(incomingFriendRequestsProvider, [](const auto &...) {}));
        held.push_back(c.listen(outgoingFriendRequestsProvider, [](const auto &...) {}));
        held.push_back(c.listen(friendsProvider, [](const auto &...) {}));
        held.push_back(c.listen(chatGroupMembershipRefreshProvider, [](const auto &...) {}));
        settle();
    }

    void settle()
    {
        // This also passes when no load has begun, so a caller that has just asked for one must
        // first see it start, as refresh() does.
        ASSERT_TRUE(waitUntil([this] {
            ProviderContainer &c = container();
            return !c.read(messageCenterSummaryProvider).isLoading() &&
                   !c.read(incomingFriendRequestsProvider).isLoading() &&
                   !c.read(outgoingFriendRequestsProvider).isLoading() &&
                   !c.read(friendsProvider).isLoading();
        }));
    }

    // What one refresh reloaded or raised, as "name+count".
    QStringList refresh(const char *data)
    {
        ProviderContainer &c = container();
        const int summaries = server.count("GET", kSummary);
        const int requests = server.count("GET", kRequests);
        const int friends = server.count("GET", kFriends);
        const qint64 invitations = c.read(socialInvitationRefreshProvider);
        const qint64 notices = c.read(groupManagementNoticeRefreshProvider);
        // A copy, so the comparison below is with the counters as they were before the push.
        const ChatGroupChangeCounters groups = c.read(chatGroupMembershipRefreshProvider);

        c.read(socialPushRefreshProvider)(Json::parse(data));
        // Every push reloads the summary: its request shows the reloads have begun.
        waitUntil([&] { return server.count("GET", kSummary) > summaries; });
        settle();

        QStringList changed;
        const auto note = [&changed](const char *name, qint64 delta) {
            if (delta != 0)
                changed.append(QStringLiteral("%1+%2").arg(QLatin1String(name)).arg(delta));
        };
        // Noted without a number: the friend request load refreshes the summary again later, so
        // the count depends on timing.
        if (server.count("GET", kSummary) > summaries)
            changed.append(QStringLiteral("summary"));
        // The incoming and outgoing lists both read this path, so reloading the two gives
        // requests+2.
        note("requests", server.count("GET", kRequests) - requests);
        note("friends", server.count("GET", kFriends) - friends);
        note("invitations", c.read(socialInvitationRefreshProvider) - invitations);
        note("notices", c.read(groupManagementNoticeRefreshProvider) - notices);
        const ChatGroupChangeCounters after = c.read(chatGroupMembershipRefreshProvider);
        // A group not counted before starts from 0: the first push for group 12 goes from nothing
        // to 1 and the second from 1 to 2, and both read group12+1.
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const qint64 delta = it.value() - groups.value(it.key());
            if (delta != 0)
                changed.append(QStringLiteral("group%1+%2").arg(it.key()).arg(delta));
        }
        return changed;
    }

    // Destroyed before the base destructor resets the container they belong to.
    std::vector<ProviderSubscription> held;
};

TEST_F(SocialPushRefreshTest, EachDestinationReloadsWhatItNamesAndAlwaysTheSummary)
{
    // A group id works as a number or as a string of digits, so 12 and "12" both raise group 12.
    // "0", "twelve", -3 and a missing id raise no group but still reload the summary, and so does
    // an unknown destination even with a good id. group_notices raises key 0, which a group_id of
    // "0" does not.
    struct Case
    {
        const char *data;
        QStringList changed;
    };
    const Case cases[] = {
        {R"({"destination":"group_invitations"})", {"summary", "invitations+1"}},
        {R"({"destination":"group_notices"})",
         {"summary", "invitations+1", "notices+1", "group0+1"}},
        {R"({"destination":"group_detail","group_id":12})", {"summary", "group12+1"}},
        {R"({"destination":"group_detail","group_id":"12"})", {"summary", "group12+1"}},
        {R"({"destination":"group_detail","group_id":"0"})", {"summary"}},
        {R"({"destination":"group_detail","group_id":"twelve"})", {"summary"}},
        {R"({"destination":"group_detail","group_id":-3})", {"summary"}},
        {R"({"destination":"group_detail"})", {"summary"}},
        {R"({"destination":"wallet","group_id":12})", {"summary"}},
        {R"({})", {"summary"}},
        // Last: the incoming requests' own load refreshes the summary too, later.
        {R"({"destination":"friend_requests"})", {"summary", "requests+2", "friends+1"}},
        {R"({"destination":"friend_requests_outgoing","group_id":null})",
         {"summary", "requests+2", "friends+1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(refresh(c.data), c.changed);
    }
}

} // namespace
