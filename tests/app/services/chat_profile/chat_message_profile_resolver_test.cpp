/*
 * Checks how the sender of a chat message is found by IM id: first among the friends already
 * loaded, then among the group's mention candidates, then in the friend list, the last two page by
 * page from a fake server. Each lookup runs to its end, and the recorded requests show which
 * sources were asked, in which order and with which cursors. Lookups that must give no sender are
 * covered too, along with the limits that end a walk through the pages.
 */
#include "app/api/chat_group/network_chat_group_mention_repository.h"
#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/services/chat_profile/chat_message_profile_resolver.h"
#include "tests/app/api/friend/friend_test_world.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kFriends = QStringLiteral("/api/v1/friends");
const QString kCandidates = QStringLiteral("/api/v1/chat-groups/5/mention-candidates");
const ImConversationKey kGroup{ImConversationKind::group, "@g5"};
const ImConversationKey kPeer{ImConversationKind::c2c, "u900"};

class ProfileResolverTest : public FriendRestTest
{
protected:
    // The lambda reads the loaded friends at each call, so a test can set them after construction.
    // That list is declared below the resolver, so the lambda must not be called before the
    // fixture is fully built.
    ChatMessageProfileResolver resolver{
        makeRepository(cache),
        std::make_shared<NetworkChatGroupRepository>(
            client, std::make_shared<NetworkImageUploadRepository>(*client)),
        std::make_shared<NetworkChatGroupMentionRepository>(client), [this] { return loaded; }};

    // Gives one "path?cursor" line for each request since the last forgetRequests, with nothing
    // after the question mark on a first page.
    QStringList requests() const
    {
        QStringList lines;
        for (const RecordedRequest &r : server.requests().mid(seen))
            lines.append(r.path + QLatin1Char('?') + r.query.queryItemValue("cursor"));
        return lines;
    }

    // The group id defaults to 5 even for lookups in the private chat. Those still go straight to
    // the friend list, so the id alone does not bring in the candidates.
    std::optional<ChatMessageSender> resolve(ImConversationKey key, QString imId,
                                             std::optional<qint64> groupId = 5, bool mine = false,
                                             ChatMessageProfileResolver::IsCurrent current = {})
    {
        return runTask(
            resolver.resolve(groupId, std::move(key), mine, std::move(imId), std::move(current)));
    }

    void forgetRequests() { seen = int(server.requests().size()); }

    QList<FriendSummary> loaded;
    int seen = 0;
};

TEST_F(ProfileResolverTest, MatchesTheSendersImIdInLoadedFriendsCandidatesThenFriendPages)
{
    FriendSummary known;
    known.friendUserId = 31;
    known.imUserId = " u31 ";
    loaded = {known};
    // The stored id " u31 " and the asked " u31" match only once both are trimmed.
    EXPECT_EQ(resolve(kGroup, " u31")->userId(), 31);
    EXPECT_TRUE(requests().isEmpty());

    server.on("GET", kCandidates, [](const RecordedRequest &r) {
        if (r.query.queryItemValue("cursor").isEmpty())
            return FakeReply::envelope(
                {{"items", Json::array({{{"user_id", 40}, {"im_user_id", "u40"}}})},
                 {"next_cursor", "40"},
                 {"has_more", true}});
        return FakeReply::envelope(
            {{"items", Json::array({{{"user_id", 41}, {"im_user_id", "u41"}}})},
             {"has_more", false}});
    });
    const auto member = resolve(kGroup, "u41");
    ASSERT_TRUE(member && member->member);
    EXPECT_EQ(member->userId(), 41);
    // Finding u41 on the second candidate page ends the lookup, so no friend page is asked for.
    EXPECT_EQ(requests(), (QStringList{kCandidates + "?", kCandidates + "?40"}));

    // Not in the group: the friend list, page by page.
    forgetRequests();
    server.on("GET", kFriends, [](const RecordedRequest &r) {
        return FakeReply::envelope(r.query.queryItemValue("cursor").isEmpty()
                                       ? friendPage(100, 50, true, "p2")
                                       : friendPage(150, 50, false));
    });
    // User 170 is not on the first page, which starts at 100, but on the second, which starts at
    // 150; hence two requests.
    EXPECT_EQ(resolve(kPeer, "u170")->friendEntry->friendUserId, 170);
    EXPECT_EQ(requests(), (QStringList{kFriends + "?", kFriends + "?p2"}));
    EXPECT_FALSE(resolve(kPeer, "u999").has_value());
}

TEST_F(ProfileResolverTest, FriendWalkStopsOnARepeatedCursorAndAfterAHundredPages)
{
    // The first read has no cursor and is given "same"; the second sends "same" and gets it back,
    // which ends the walk after two requests.
    server.on("GET", kFriends, FakeReply::envelope(friendPage(1, 2, true, "same")));
    EXPECT_FALSE(resolve(kPeer, "u999").has_value());
    EXPECT_EQ(requests(), (QStringList{kFriends + "?", kFriends + "?same"}));

    forgetRequests();
    int served = 0;
    // A fresh cursor each time (c1, c2, ...) keeps the repeat check from applying, so only the
    // page limit can end this walk.
    server.on("GET", kFriends, [&served](const RecordedRequest &) {
        ++served;
        return FakeReply::envelope(friendPage(1, 2, true, "c" + std::to_string(served)));
    });
    EXPECT_FALSE(resolve(kPeer, "u999").has_value());
    EXPECT_EQ(served, ChatMessageProfileResolver::maxPages);
}

TEST_F(ProfileResolverTest, OwnBlankOrNoLongerCurrentLookupsGiveNone)
{
    server.on("GET", kFriends, FakeReply::envelope(friendPage(1, 2, true, "p2")));
    EXPECT_FALSE(resolve(kPeer, "u1", std::nullopt, /*mine=*/true).has_value());
    EXPECT_FALSE(resolve(kPeer, "   ").has_value());
    EXPECT_TRUE(requests().isEmpty());

    // The callback says yes on calls 1 and 2 and no from call 3 on. The first page is still
    // requested, but its answer is no longer used and no second page follows.
    int asked = 0;
    // Current before the first request, not after it.
    EXPECT_FALSE(
        resolve(kPeer, "u2", std::nullopt, false, [&asked] { return ++asked <= 2; }).has_value());
    EXPECT_EQ(requests().size(), 1);
}

} // namespace
