/*
 * Drives the friend and chat-group repositories against the fixture's fake server and checks both
 * directions: the query they send and the values they decode. A reply has to be queued before the
 * call that it answers, and server.requests().last() then shows the request just made. Refused
 * data surfaces as an ApiException of type invalidResponse. For friend pages the FormatException
 * kept as its cause tells which field was wrong.
 */
#include "app/api/chat_group/network_chat_group_repository.h"
#include "app/api/friend/network_friend_repository.h"
#include "app/utils/argument_error.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kFriends = QStringLiteral("/api/v1/friends");
const QString kGroups = QStringLiteral("/api/v1/me/chat-groups");

class AlertDirectoryRepositoriesTest : public ImRestTest
{
protected:
    // Both repositories are built from the fixture's client alone. It exists by then because base
    // class members are initialised first.
    NetworkFriendRepository friends{client};
    NetworkChatGroupRepository groups{client};

    // The format error behind a refused friend page.
    QString refusedFriendPage(const json &data)
    {
        server.enqueue("GET", kFriends, FakeReply::envelope(data));
        const auto e = failureOf<ApiException>(friends.fetchFriends(std::nullopt, 50));
        EXPECT_EQ(e.type(), ApiExceptionType::invalidResponse);
        // The cause may be absent. The fixed text then makes the caller's comparison fail readably
        // instead of dereferencing nothing.
        const auto cause = e.causeAs<FormatException>();
        return cause ? cause->message() : QStringLiteral("(no format error)");
    }
};

TEST_F(AlertDirectoryRepositoriesTest, FriendPagesAskAfterTheCursorAndDecodeIdsAndImIds)
{
    // The second item has no im_user_id and still decodes, with an empty string in its place.
    server.enqueue("GET", kFriends,
                   FakeReply::envelope({{"items",
                                         {{{"friend_user_id", 7},
                                           {"im_user_id", "u7"},
                                           {"nickname", "阿七"},
                                           {"accepted_at", "2025-01-01T00:00:00Z"}},
                                          {{"friend_user_id", 8}}}},
                                        {"next_cursor", "8"},
                                        {"has_more", true}}));
    const CursorPage<FriendSummary> first = runTask(friends.fetchFriends(std::nullopt, 50));
    EXPECT_EQ(server.requests().last().rawQuery, QStringLiteral("limit=50"));
    ASSERT_EQ(first.items.size(), 2);
    EXPECT_EQ(first.items[0], (FriendSummary{7, QStringLiteral("u7")}));
    EXPECT_EQ(first.items[1], (FriendSummary{8, QString()}));
    EXPECT_EQ(first.nextCursor, QStringLiteral("8"));
    EXPECT_TRUE(first.hasMore);

    // The other spellings of the page, and a cursor of blanks is no cursor.
    server.enqueue("GET", kFriends,
                   FakeReply::envelope({{"list", json::array()}, {"hasMore", false}}));
    // The cursor is trimmed before it is sent, and comparing the raw query also pins the order,
    // cursor before limit.
    const CursorPage<FriendSummary> last = runTask(friends.fetchFriends(QStringLiteral(" 8 "), 50));
    EXPECT_EQ(server.requests().last().rawQuery, QStringLiteral("cursor=8&limit=50"));
    EXPECT_TRUE(last.items.isEmpty());
    EXPECT_FALSE(last.nextCursor);
    EXPECT_FALSE(last.hasMore);
    // has_more and next_cursor are both absent here, and the page is accepted all the same.
    server.enqueue("GET", kFriends, FakeReply::envelope({{"items", json::array()}}));
    runTask(friends.fetchFriends(QStringLiteral("  "), 50));
    EXPECT_EQ(server.requests().last().rawQuery, QStringLiteral("limit=50"));
}

TEST_F(AlertDirectoryRepositoriesTest, AMalformedFriendPageIsRefused)
{
    // Numbers in place of objects give the same text as a page without any items field.
    EXPECT_EQ(refusedFriendPage({{"items", {1, 2}}, {"has_more", false}}),
              QStringLiteral("好友列表 items 格式错误"));
    EXPECT_EQ(refusedFriendPage({{"has_more", false}}), QStringLiteral("好友列表 items 格式错误"));
    // A friend id must be a JSON number: the text "7" is refused, whereas the group list below
    // accepts "4" as an id.
    EXPECT_EQ(refusedFriendPage({{"items", {{{"friend_user_id", "7"}}}}}),
              QStringLiteral("好友 friend_user_id 格式错误"));
    EXPECT_EQ(refusedFriendPage({{"items", json::array()}, {"has_more", "yes"}}),
              QStringLiteral("分页 has_more 格式错误"));
    // A cursor is text, so the number 8 is refused rather than converted.
    EXPECT_EQ(refusedFriendPage({{"items", json::array()}, {"next_cursor", 8}}),
              QStringLiteral("分页 next_cursor 格式错误"));
}

TEST_F(AlertDirectoryRepositoriesTest, AFriendsConversationPreferenceCarriesItsMute)
{
    const QString path = QStringLiteral("/api/v1/me/friends/7/conversation_preferences");
    struct Case
    {
        json mute;
        bool muted;
    };
    // The flag is read leniently: true, 1, "true" and "1" mute, while false, null and an unknown
    // word such as "yes" count as not muted and raise no error.
    for (const Case &c : {Case{true, true}, Case{1, true}, Case{"true", true}, Case{"1", true},
                          Case{false, false}, Case{"yes", false}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.mute.dump());
        // A pinned_at time is what makes the preference pinned, and a version sent as the text "4"
        // becomes the number 4.
        server.enqueue("GET", path,
                       FakeReply::envelope({{"mute_notifications", c.mute},
                                            {"pinned_at", "2025-01-01T00:00:00Z"},
                                            {"version", "4"}}));
        const FriendConversationPreference preference =
            runTask(friends.fetchConversationPreference(7));
        EXPECT_EQ(preference.muteNotifications, c.muted);
        EXPECT_TRUE(preference.pinned);
        EXPECT_EQ(preference.version, 4);
    }
    // A remark is not converted like the flag above: a number in its place refuses the whole
    // answer.
    server.enqueue("GET", path, FakeReply::envelope({{"conversation_remark", 5}}));
    EXPECT_EQ(failureOf<ApiException>(friends.fetchConversationPreference(7)).type(),
              ApiExceptionType::invalidResponse);
    // No task is run here, so the error has to come out of the call itself.
    EXPECT_THROW(friends.fetchConversationPreference(0), ArgumentError);
}

TEST_F(AlertDirectoryRepositoriesTest, MyGroupsAskForActiveGroupsOfOneImGroup)
{
    server.enqueue("GET", kGroups,
                   FakeReply::envelope({{"items",
                                         {{{"id", 3},
                                           {"group_status", "active"},
                                           {"my_status", "active"},
                                           {"provider_group_id", "@g3"},
                                           {"mute_notifications", true}},
                                          {{"id", "4"}, {"status", "disabled"}}}},
                                        {"has_more", false}}));
    // The limit of 1 goes into the query but does not cap the decoding: the reply holds two groups
    // and both come back.
    const CursorPage<ChatGroupSummary> page =
        runTask(groups.fetchMine(std::nullopt, 1, QStringLiteral(" @g3 ")));
    EXPECT_EQ(server.requests().last().query.queryItemValue("status"), QStringLiteral("active"));
    // FullyDecoded undoes any percent-encoding of the "@", so the trimmed id is compared as plain
    // text.
    EXPECT_EQ(
        server.requests().last().query.queryItemValue("provider_group_id", QUrl::FullyDecoded),
        QStringLiteral("@g3"));
    EXPECT_EQ(server.requests().last().query.queryItemValue("limit"), QStringLiteral("1"));
    EXPECT_FALSE(server.requests().last().query.hasQueryItem("cursor"));
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items[0],
              (ChatGroupSummary{3, "active", "active", QStringLiteral("@g3"), true}));
    // Without its own fields the membership follows the group's status.
    EXPECT_EQ(page.items[1], (ChatGroupSummary{4, "disabled", "disabled", std::nullopt, false}));

    // Text in place of the item list fails the call instead of giving an empty page.
    server.enqueue("GET", kGroups, FakeReply::envelope({{"items", "none"}}));
    EXPECT_EQ(
        failureOf<ApiException>(groups.fetchMine(std::nullopt, 1, QStringLiteral("@g3"))).type(),
        ApiExceptionType::invalidResponse);
}

} // namespace
