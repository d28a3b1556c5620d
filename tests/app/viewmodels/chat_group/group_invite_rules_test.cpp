/*
 * Checks the rules of the invite page on plain values, without a server. The bootstrap data
 * decides who may invite, whether managed groups may be used and how many users fit in one
 * command. The selection then applies that quota and the excluded ids, and keeps a request key
 * that stays the same until the selection changes. The remaining tests cover the submission's
 * order, the result text, the friend search and the source labels.
 */
#include "app/viewmodels/chat_group/group_invite_bootstrap.h"
#include "app/viewmodels/chat_group/group_invite_selection.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Group and membership are both active and the viewer is user 7, so a test only varies what it
// passes in or overwrites afterwards.
ChatGroupInviteBootstrapData bootstrapOf(const QString &role, qint64 limit, qint64 count,
                                         ChatGroupCreationPolicy policy)
{
    ChatGroupInviteBootstrapData data;
    data.detail.id = 5;
    data.detail.status = QStringLiteral("active");
    data.detail.membershipStatus = QStringLiteral("active");
    data.detail.viewerRole = role;
    data.detail.memberLimit = limit;
    data.detail.memberCount = count;
    data.policy = policy;
    data.currentUserId = 7;
    return data;
}

ChatGroupCreationPolicy policyOf(int maxMembers, std::optional<int> perCommand)
{
    ChatGroupCreationPolicy policy = ChatGroupCreationPolicy::defaultPolicy();
    policy.maxMemberCount = maxMembers;
    policy.maxInviteesPerCommand = perCommand;
    return policy;
}

ChatGroupInvitee fromGroup(qint64 userId, qint64 groupId)
{
    ChatGroupInvitee invitee;
    invitee.userId = userId;
    invitee.sourceType = ChatGroupInvitationSourceType::managedGroup;
    invitee.sourceChatGroupId = groupId;
    return invitee;
}

QList<qint64> idsOf(const QList<ChatGroupInvitee> &entries)
{
    QList<qint64> ids;
    for (const ChatGroupInvitee &e : entries)
        ids.append(e.userId);
    return ids;
}

// The quota is the smallest of the policy size minus one, the places left and the per-command
// maximum if there is one. With limit 20, 15 members and policy size 100 it is min(99, 5) = 5;
// with 25 members the room is -5 and the quota becomes 0.
TEST(GroupInviteRulesTest, TheQuotaIsTheSmallestOfCommandSizeAndRoomAndNeverBelowZero)
{
    const struct
    {
        const char *what;
        qint64 limit;
        qint64 count;
        int maxMembers;
        std::optional<int> perCommand;
        int expected;
    } cases[] = {
        {"no per-command maximum: the policy's size minus the owner", 500, 10, 100, {}, 99},
        {"the room left in the group", 20, 15, 100, {}, 5},
        {"the command's own maximum", 500, 10, 100, 30, 30},
        {"a full group", 20, 20, 100, 50, 0},
        {"an overfull group", 20, 25, 100, 50, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bootstrapOf(QStringLiteral("member"), c.limit, c.count,
                              policyOf(c.maxMembers, c.perCommand))
                      .maxSelectionCount(),
                  c.expected);
    }
}

// Group and membership must both be active before the role counts. Owners and admins may also pick
// from managed groups, and the same flag goes into the exclusion scope, so plain members get a
// scope that does not scan.
TEST(GroupInviteRulesTest, OnlyActiveMembersInviteAndOnlyManagersUseManagedGroups)
{
    const struct
    {
        QString groupStatus;
        QString membership;
        QString role;
        bool invite;
        bool managed;
    } cases[] = {
        {"active", "active", "owner", true, true},    {"active", "active", "admin", true, true},
        {"active", "active", "member", true, false},  {"active", "active", "guest", false, false},
        {"active", "pending", "owner", false, false}, {"disabled", "active", "owner", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.groupStatus + "/" + c.membership + "/" + c.role).toStdString());
        ChatGroupInviteBootstrapData data = bootstrapOf(c.role, 20, 3, policyOf(100, {}));
        data.detail.status = c.groupStatus;
        data.detail.membershipStatus = c.membership;
        EXPECT_EQ(data.canInvite(), c.invite);
        EXPECT_EQ(data.canUseManagedGroupSources(), c.managed);
        EXPECT_EQ(data.exclusionScope(), (ChatGroupInviteExclusionScope{5, c.managed}));
    }
}

TEST(GroupInviteRulesTest, TogglingKeepsTheLimitAndTheExcludedOutAndEveryChangeDropsTheKey)
{
    ChatGroupInviteSelection selection;
    // An empty result means the toggle was applied; a text is the reason it was refused.
    EXPECT_EQ(selection.toggleFriend(1, false, 2), std::nullopt);
    // requestKey() makes a key when there is none and then repeats it, so resending an unchanged
    // selection reuses the key. currentRequestKey() only looks and creates nothing.
    const QString key = selection.requestKey();
    EXPECT_EQ(selection.requestKey(), key);

    // A refused toggle changes nothing, so the key has to survive it.
    EXPECT_EQ(selection.toggleFriend(3, true, 2), QStringLiteral("该用户已在群内或已有待处理邀请"));
    EXPECT_EQ(selection.currentRequestKey(), key);
    EXPECT_EQ(selection.toggleFriend(2, false, 2), std::nullopt);
    EXPECT_EQ(selection.currentRequestKey(), std::nullopt);
    EXPECT_EQ(selection.toggleFriend(4, false, 2), QStringLiteral("本次最多可邀请 2 位好友"));
    // A full group refuses with its quota of 0.
    EXPECT_EQ(ChatGroupInviteSelection().toggleFriend(4, false, 0),
              QStringLiteral("本次最多可邀请 0 位好友"));

    // The earlier change dropped the key, so make one again for the removal to drop.
    selection.requestKey();
    // Removing user 1 works although the selection is at its limit of 2, because the quota applies
    // only to additions.
    EXPECT_EQ(selection.toggleFriend(1, false, 2), std::nullopt);
    EXPECT_EQ(idsOf(selection.entries()), (QList<qint64>{2}));
    EXPECT_EQ(selection.currentRequestKey(), std::nullopt);
    EXPECT_NE(selection.requestKey(), key);
}

TEST(GroupInviteRulesTest, ExcludedUsersLeaveTheSelectionAndOnlyAChangeDropsTheKey)
{
    ChatGroupInviteSelection selection;
    selection.toggleFriend(1, false, 10);
    selection.toggleFriend(2, false, 10);
    const QString key = selection.requestKey();
    // The return value tells whether anyone was removed. User 9 was not selected, so the key is
    // still valid.
    EXPECT_FALSE(selection.dropExcluded({9}));
    EXPECT_EQ(selection.currentRequestKey(), key);
    EXPECT_TRUE(selection.dropExcluded({2, 9}));
    EXPECT_EQ(idsOf(selection.entries()), (QList<qint64>{1}));
    EXPECT_EQ(selection.currentRequestKey(), std::nullopt);
}

TEST(GroupInviteRulesTest, ThePickersAnswerReplacesTheSelectionWithinTheRules)
{
    ChatGroupInviteSelection selection;
    selection.toggleFriend(1, false, 10);
    // The answer replaces the old selection, so user 1 disappears. The arguments after the list
    // are the viewer, the excluded ids and the quota: 7 is the viewer, the second 9 is a
    // duplicate, 5 is excluded, and 2 comes after the quota of 3 is filled by 9, 4 and 6.
    selection.replaceWith({fromGroup(9, 3), ChatGroupInvitee::fromFriend(7), fromGroup(4, 3),
                           fromGroup(9, 8), fromGroup(5, 3), fromGroup(6, 3), fromGroup(2, 3)},
                          7, {5}, 3);
    // In the picker's order, once per user, without the viewer, the excluded
    // and what is over the quota.
    EXPECT_EQ(idsOf(selection.entries()), (QList<qint64>{9, 4, 6}));
    // For a duplicate the first entry wins, so user 9 keeps group 3 as its source and not group 8.
    EXPECT_EQ(selection.find(9)->sourceChatGroupId, 3);
}

TEST(GroupInviteRulesTest, AMembersSubmissionSendsFriendsOnlyAndEverySubmissionIsSortedById)
{
    ChatGroupInviteSelection selection;
    selection.replaceWith({fromGroup(8, 3), ChatGroupInvitee::fromFriend(6),
                           ChatGroupInvitee::fromFriend(2), ChatGroupInvitee::fromFriend(4)},
                          7, {}, 10);
    // Exclusions are applied again at sending time, which removes user 4 although it was accepted
    // into the selection. The last argument says whether picks from managed groups may be sent;
    // without it user 8 is left out.
    EXPECT_EQ(idsOf(selection.sendable(7, {4}, false)), (QList<qint64>{2, 6}));
    EXPECT_EQ(idsOf(selection.sendable(7, {4}, true)), (QList<qint64>{2, 6, 8}));
}

TEST(GroupInviteRulesTest, TheResultTextCountsJoinedAndPendingInvitations)
{
    const auto invitations = [](int joined, int pending, int other) {
        QList<ChatGroupInvitationSummary> list;
        const auto add = [&list](int n, const char *status) {
            for (int i = 0; i < n; ++i) {
                ChatGroupInvitationSummary s;
                s.status = QString::fromLatin1(status);
                list.append(s);
            }
        };
        add(joined, "active");
        add(pending, "pending");
        add(other, "rejected");
        return list;
    };
    // Other statuses are not counted, but they still make the list non-empty. Two rejected
    // invitations therefore read as 0 joined, while an empty list gives the general text.
    const struct
    {
        int joined, pending, other;
        QString text;
    } cases[] = {
        {0, 0, 0, QStringLiteral("邀请请求已提交")},
        {3, 0, 0, QStringLiteral("已直接邀请 3 位用户入群")},
        {0, 0, 2, QStringLiteral("已直接邀请 0 位用户入群")},
        {0, 4, 0, QStringLiteral("已为 4 位用户提交群审核")},
        {2, 3, 1, QStringLiteral("2 位已直接入群，3 位已提交群审核")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(invitationResultText(invitations(c.joined, c.pending, c.other)), c.text);
    }
}

TEST(GroupInviteRulesTest, ListedFriendsMatchTheShownNameTheNicknameOrItsSortKey)
{
    QList<FriendSummary> friends;
    const auto add = [&friends](qint64 id, const char *nickname, const char *sortKey) {
        FriendSummary f;
        f.friendUserId = id;
        f.nickname = QString::fromUtf8(nickname);
        f.nicknameSortKey = QString::fromUtf8(sortKey);
        friends.append(f);
    };
    // User 7 is the viewer, 0 is not a valid id and 4 is passed as excluded, so only 1, 2 and 3
    // can ever be listed.
    add(1, "Alice", "alice");
    add(2, "小明", "xiaoming");
    add(3, "老王", "laowang");
    add(7, "我自己", "wo");
    add(0, "无效", "wuxiao");
    add(4, "Bob", "bob");
    const auto shown = [](const FriendSummary &f) {
        return f.friendUserId == 3 ? QStringLiteral("王师傅") : f.nickname;
    };
    const auto ids = [&](const QString &search) {
        QList<qint64> out;
        for (const FriendSummary &f : listedInviteFriends(friends, 7, {4}, search, shown))
            out.append(f.friendUserId);
        return out;
    };
    EXPECT_EQ(ids(QString()), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(ids(QStringLiteral("  ALI ")), (QList<qint64>{1}));
    // The search ignores case and finds user 2 by the sort key xiaoming. The key wuxiao contains
    // the same text, but its entry has id 0 and stays hidden.
    EXPECT_EQ(ids(QStringLiteral("XIAO")), (QList<qint64>{2}));
    EXPECT_EQ(ids(QStringLiteral("师傅")), (QList<qint64>{3}));
    // User 3 is shown under another name, yet the original nickname still finds it.
    EXPECT_EQ(ids(QStringLiteral("老王")), (QList<qint64>{3}));
    EXPECT_EQ(ids(QStringLiteral("bob")), (QList<qint64>{}));
}

TEST(GroupInviteRulesTest, TheMemberPickersSourceLabelSaysWhereAUserWasPicked)
{
    const ChatGroupInvitee friendEntry = ChatGroupInvitee::fromFriend(1);
    const ChatGroupInvitee here = fromGroup(1, 3);
    const ChatGroupInvitee elsewhere = fromGroup(1, 8);
    const QString name = QStringLiteral("读书会");
    // A null entry means the user is not selected, so the label only names the group being
    // browsed. For a selected user it tells apart a friend pick, a pick from this group 3 and one
    // from another group such as 8.
    EXPECT_EQ(managedMemberSourceLabel(nullptr, 3, name), QStringLiteral("来自 读书会"));
    EXPECT_EQ(managedMemberSourceLabel(&friendEntry, 3, name),
              QStringLiteral("已通过 active 好友选择"));
    EXPECT_EQ(managedMemberSourceLabel(&here, 3, name), QStringLiteral("已从该管理群选择"));
    EXPECT_EQ(managedMemberSourceLabel(&elsewhere, 3, name), QStringLiteral("已从其他管理群选择"));
}

} // namespace
