/*
 * Checks how conversations and friends become rows for the share sheet, and how those rows are
 * searched. The chat rows join the conversation list with friend remarks and group profiles, which
 * decide each row's name and whether it can be chosen. The friend rows also carry a search text,
 * and the search runs over finished rows and answers with their positions. All inputs are plain
 * values built by the helpers, so there is no service or container here.
 */
#include "app/viewmodels/share_chat/share_chat_recipients.h"
#include "app/viewmodels/share_chat/share_recipient_search.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The picture address is made from the target, so it differs from the fixed one in a group's
// profile and shows which of the two a row took.
ImConversation conversation(ImConversationKind kind, const QString &target, const QString &title)
{
    ImConversation c;
    c.key = {kind, target};
    c.title = title;
    c.avatarUrl = QStringLiteral("https://img.example/") + target + QStringLiteral(".png");
    return c;
}

// The status is the group's own and the membership is the account's place in it. Both have to be
// active for the group to be chosen.
ChatGroupSummary profile(qint64 id, const QString &name, const QString &status,
                         const QString &membership)
{
    ChatGroupSummary group;
    group.id = id;
    group.name = name;
    group.status = status;
    group.membershipStatus = membership;
    group.avatarUrl = QStringLiteral("https://img.example/group.png");
    return group;
}

// The code is optional because it matters for the search text only when there is no handle.
FriendSummary person(qint64 id, const QString &imUserId, const QString &nickname,
                     const QString &handle, const QString &code = {})
{
    FriendSummary f;
    f.friendUserId = id;
    f.imUserId = imUserId;
    f.nickname = nickname;
    f.handle = handle;
    f.publicUserCode = code;
    return f;
}

TEST(ShareChatRecipients, ChatsKeepTheListOrderAndOnlyActiveGroupsCanBeChosen)
{
    // One entry per case: a friend with a remark, an active group, a blank target, a group that
    // was left, a dissolved group and a group without a profile.
    const QList<ImConversation> list{
        conversation(ImConversationKind::c2c, QStringLiteral("im_maple"), QStringLiteral("maple")),
        conversation(ImConversationKind::group, QStringLiteral("@g_ok"), QStringLiteral("群1")),
        conversation(ImConversationKind::c2c, QStringLiteral("  "), QStringLiteral("空")),
        conversation(ImConversationKind::group, QStringLiteral("@g_left"), QStringLiteral("群2")),
        conversation(ImConversationKind::group, QStringLiteral("@g_ended"), QStringLiteral("群3")),
        conversation(ImConversationKind::group, QStringLiteral("@g_unknown"),
                     QStringLiteral("群4")),
    };
    FriendRemarkState remarks;
    remarks.remarks.insert(QStringLiteral("im_maple"), QStringLiteral("枫叶"));
    // Keyed by the conversation's target. @g_unknown is left out on purpose.
    const ChatGroupConversationProfiles profiles{
        {QStringLiteral("@g_ok"),
         profile(31, QStringLiteral("读书会"), QStringLiteral("active"), QStringLiteral("active"))},
        {QStringLiteral("@g_left"),
         profile(32, QStringLiteral("旧群"), QStringLiteral("active"), QStringLiteral("left"))},
        {QStringLiteral("@g_ended"),
         profile(33, QStringLiteral("散了"), QStringLiteral("dissolved"),
                 QStringLiteral("active"))},
    };

    const QList<ChatShareRecipient> rows = chatShareRecipients(list, remarks, &profiles);
    ASSERT_EQ(rows.size(), 5); // the blank target is left out
    // The remark wins over the conversation's own title, maple.
    EXPECT_EQ(rows[0].title, QStringLiteral("枫叶"));
    EXPECT_TRUE(rows[0].isValid());
    // Rows made from chats have no search text; only rows made from friends get one.
    EXPECT_EQ(rows[0].searchText, QString());
    EXPECT_EQ(rows[1].title, QStringLiteral("读书会"));
    EXPECT_EQ(rows[1].avatarUrl, QStringLiteral("https://img.example/group.png"));
    EXPECT_EQ(rows[1].chatGroupId, 31);
    EXPECT_TRUE(rows[1].isValid());
    // A membership or group that is not active: listed under the profile's name, not choosable.
    for (int i : {2, 3}) {
        // Row 2 fails on its membership, left, and row 3 on the group's status, dissolved. Either
        // one is enough to withhold the id, and without an id the row is not valid.
        EXPECT_EQ(rows[i].chatGroupId, std::nullopt) << i;
        EXPECT_FALSE(rows[i].isValid()) << i;
    }
    EXPECT_EQ(rows[2].title, QStringLiteral("旧群"));
    // No profile: the conversation's own name, and not choosable.
    EXPECT_EQ(rows[4].title, QStringLiteral("群4"));
    EXPECT_FALSE(rows[4].isValid());

    // Profiles that could not be read give no group an id.
    const QList<ChatShareRecipient> unread = chatShareRecipients(list, remarks, nullptr);
    // A null pointer acts like a missing profile for every group, including the active one, while
    // direct chats need no profile and can still be chosen.
    EXPECT_EQ(unread[1].title, QStringLiteral("群1"));
    EXPECT_FALSE(unread[1].isValid());
    EXPECT_TRUE(unread[0].isValid());
}

TEST(ShareChatRecipients, FriendsAreNamedByRemarkAndFoundByHandleOrCode)
{
    FriendRemarkState remarks;
    remarks.remarks.insert(QStringLiteral("im_b"), QStringLiteral("老同学"));
    // The first id has spaces around it and is trimmed in the row's key. The third friend has no
    // id to send to and is left out, so two rows remain.
    const QList<FriendSummary> friends{
        person(1, QStringLiteral(" im_a "), QStringLiteral("阿青"), QStringLiteral("ABC")),
        person(2, QStringLiteral("im_b"), QStringLiteral("小白"), QString(), QStringLiteral("SV9")),
        person(3, QStringLiteral(""), QStringLiteral("无号"), QStringLiteral("x")),
    };
    const QList<ChatShareRecipient> rows = friendShareRecipients(friends, remarks);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].conversation,
              (ImConversationKey{ImConversationKind::c2c, QStringLiteral("im_a")}));
    EXPECT_EQ(rows[0].title, QStringLiteral("阿青"));
    EXPECT_EQ(rows[0].peerUserId, 1);
    // Nickname and handle are joined by one space.
    EXPECT_EQ(rows[0].searchText, QStringLiteral("阿青 ABC"));
    EXPECT_EQ(rows[1].title, QStringLiteral("老同学"));
    // The row is titled by its remark, but the search text keeps the nickname, so the friend can
    // still be found by it. With no handle, the public code takes its place.
    EXPECT_EQ(rows[1].searchText, QStringLiteral("小白 SV9"));
}

TEST(ShareRecipientSearch, MatchesTitleAndSearchTextIgnoringCaseAndSpaces)
{
    const QList<FriendSummary> friends{
        person(1, QStringLiteral("im_a"), QStringLiteral("阿青"), QStringLiteral("ABC")),
        person(2, QStringLiteral("im_b"), QStringLiteral("Abby"), QStringLiteral("zz")),
        person(3, QStringLiteral("im_c"), QStringLiteral("小白"), QString(), QStringLiteral("SV9")),
    };
    // Built without remarks, so each title is the nickname and the rows keep the order of the
    // friends above.
    const ShareRecipientSearch search(friendShareRecipients(friends, {}));
    // The expected numbers are positions in the rows, not user ids. For example, AB is found in
    // the handle ABC of row 0 and in the nickname Abby of row 1, and a blank query returns every
    // row.
    const struct
    {
        QString query;
        QList<int> expected;
    } cases[] = {
        {QStringLiteral("abc"), {0}},      // by handle only
        {QStringLiteral("  AB "), {0, 1}}, // trimmed, either case
        {QStringLiteral("sv9"), {2}},      // the public code without a handle
        {QStringLiteral("青 a"), {0}},     // across the joining space
        {QStringLiteral(""), {0, 1, 2}},   {QStringLiteral("   "), {0, 1, 2}},
        {QStringLiteral("nobody"), {}},
    };
    for (const auto &c : cases) {
        // Qt 6.4 compares two empty lists with memcmp on a null pointer: an
        // empty result is compared as a plain empty list.
        const QList<int> found = search.matches(c.query);
        EXPECT_EQ(found.isEmpty() ? QList<int>() : found, c.expected) << c.query.toStdString();
    }
}

} // namespace
