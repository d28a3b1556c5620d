/*
 * Checks the lookup of members that can be mentioned in a chat group, using the fixture's client
 * and fake server. The decoded page is compared with the reply, and the recorded queries are read
 * afterwards, because trimming and leaving out parameters show only there. A refusal by the
 * service has to surface as an exception instead of an empty page.
 */
#include "app/api/chat_group/network_chat_group_mention_repository.h"
#include "app/core/errors/api_exception.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kPath = QStringLiteral("/api/v1/chat-groups/5/mention-candidates");

class ChatGroupMentionRepositoryTest : public ImRestTest
{
protected:
    NetworkChatGroupMentionRepository repository{client};
};

TEST_F(ChatGroupMentionRepositoryTest, AsksForTwentyWithTrimmedKeywordAndCursorAndDecodesMembers)
{
    // The second item is a plain string. Decoding skips it instead of failing the whole page,
    // hence one member from two items.
    server.on(
        "GET", kPath,
        FakeReply::envelope(
            {{"items",
              Json::array(
                  {{{"user_id", 8}, {"nickname", "小林"}, {"role", "admin"}, {"im_user_id", "u8"}},
                   "not a member"})},
             {"next_cursor", "8"},
             {"has_more", true}}));
    const CursorPage<ChatGroupMember> page =
        runTask(repository.fetchCandidates(5, QStringLiteral(" 7 "), QStringLiteral(" 林 ")));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.first().userId, 8);
    EXPECT_EQ(page.items.first().imUserId, "u8");
    EXPECT_EQ(page.items.first().role, "admin");
    EXPECT_EQ(page.nextCursor, "8");
    EXPECT_TRUE(page.hasMore);

    // A keyword that is blank after trimming is left out, like the absent cursor, and not sent as
    // an empty value. The limit of 20 goes out either way.
    runTask(repository.fetchCandidates(5, QStringLiteral("  "), std::nullopt));
    ASSERT_EQ(server.requests().size(), 2);
    const QUrlQuery first = server.requests().at(0).query;
    EXPECT_EQ(first.queryItemValue("keyword", QUrl::FullyDecoded), QStringLiteral("林"));
    EXPECT_EQ(first.queryItemValue("cursor"), "7");
    EXPECT_EQ(first.queryItemValue("limit"), "20");
    const QUrlQuery second = server.requests().at(1).query;
    EXPECT_FALSE(second.hasQueryItem("keyword"));
    EXPECT_FALSE(second.hasQueryItem("cursor"));
    EXPECT_EQ(second.queryItemValue("limit"), "20");
}

TEST_F(ChatGroupMentionRepositoryTest, AServiceRefusalIsTheClientsApiException)
{
    server.on("GET", kPath,
              FakeReply::envelope(nullptr, 40300, QStringLiteral("你不在该群中"), 403));
    EXPECT_THROW(runTask(repository.fetchCandidates(5, std::nullopt, std::nullopt)), ApiException);
}

} // namespace
