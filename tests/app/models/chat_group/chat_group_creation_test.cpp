/*
 * Covers two inputs to group creation: the people picked as invitees and the policy that bounds
 * how many may be picked. Invitees are parsed, normalised and written to request JSON. Policies
 * are read from JSON under several key names and either accepted or replaced as a whole by the
 * default. Member counts include the creator and invitee counts do not, so the two differ by one
 * throughout the policy tests.
 */
#include "app/models/chat_group/chat_group_creation_policy.h"
#include "app/models/chat_group/chat_group_invitee.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Performs no check of its own, so passing group 0 builds the invalid invitee that the normalising
// test needs.
ChatGroupInvitee managed(qint64 userId, qint64 groupId)
{
    return ChatGroupInvitee{userId, ChatGroupInvitationSourceType::managedGroup, groupId};
}

TEST(ChatGroupInvitee, ParsesOnlyValidInvitees)
{
    struct Case
    {
        const char *what;
        Json value;
        std::optional<ChatGroupInvitee> parsed;
    };
    // The source and the group id must agree: a managed pick without a group is refused, and so is
    // a friend with group 9. A group id of 0 is read as absent, which is why the friend carrying
    // it is still accepted.
    for (const Case &c : {
             Case{"friend",
                  {{"user_id", 3}, {"source_type", "friend"}},
                  ChatGroupInvitee::fromFriend(3)},
             Case{"friend by numeric text",
                  {{"user_id", "3"}, {"source_type", "friend"}},
                  ChatGroupInvitee::fromFriend(3)},
             Case{"managed group",
                  {{"user_id", 4}, {"source_type", "managed_group"}, {"source_chat_group_id", "9"}},
                  managed(4, 9)},
             Case{"managed group without its group",
                  {{"user_id", 4}, {"source_type", "managed_group"}},
                  std::nullopt},
             Case{"friend with a group",
                  {{"user_id", 4}, {"source_type", "friend"}, {"source_chat_group_id", 9}},
                  std::nullopt},
             Case{"a zero source group is none",
                  {{"user_id", 4}, {"source_type", "friend"}, {"source_chat_group_id", 0}},
                  ChatGroupInvitee::fromFriend(4)},
             Case{"unknown source", {{"user_id", 4}, {"source_type", "contact"}}, std::nullopt},
             Case{"no user", {{"user_id", 0}, {"source_type", "friend"}}, std::nullopt},
             Case{"a user id with a fraction",
                  {{"user_id", 4.5}, {"source_type", "friend"}},
                  std::nullopt},
             Case{"no object", "friend", std::nullopt},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChatGroupInvitee::tryParse(c.value), c.parsed);
    }
}

// Comparing bytes also pins the key order, and shows that a friend's request has no
// `source_chat_group_id` key at all, not even a null one.
TEST(ChatGroupInvitee, RequestFormNamesTheSourceGroupOnlyForManagedPicks)
{
    EXPECT_EQ(toJsonBytes(ChatGroupInvitee::fromFriend(3).toRequestJson()),
              QByteArray(R"({"user_id":3,"source_type":"friend"})"));
    EXPECT_EQ(
        toJsonBytes(managed(4, 9).toRequestJson()),
        QByteArray(R"({"user_id":4,"source_type":"managed_group","source_chat_group_id":9})"));
}

TEST(ChatGroupInvitee, NormalizingKeepsTheFirstValidInviteeOfEachUser)
{
    // User 7 appears first as a managed pick and later as a friend, so the friend entry is
    // dropped. User 0 and the managed pick from group 0 are invalid. What remains is 7, 3, 1 in
    // picking order.
    const QList<ChatGroupInvitee> picked = {managed(7, 2),
                                            ChatGroupInvitee::fromFriend(3),
                                            ChatGroupInvitee::fromFriend(7),
                                            ChatGroupInvitee::fromFriend(0),
                                            managed(5, 0),
                                            ChatGroupInvitee::fromFriend(1)};
    EXPECT_EQ(normalizeChatGroupInvitees(picked),
              (QList<ChatGroupInvitee>{managed(7, 2), ChatGroupInvitee::fromFriend(3),
                                       ChatGroupInvitee::fromFriend(1)}));
    // Sorting changes the order but not which duplicate wins: user 7 comes last here and is still
    // the managed pick.
    EXPECT_EQ(normalizeChatGroupInvitees(picked, InviteeOrder::ByUserId),
              (QList<ChatGroupInvitee>{ChatGroupInvitee::fromFriend(1),
                                       ChatGroupInvitee::fromFriend(3), managed(7, 2)}));
}

// A rejected policy is not repaired field by field. With a minimum of 2 and a maximum of 50, the
// result is 3 to 100, so the acceptable 50 is discarded too.
TEST(ChatGroupCreationPolicy, OutOfBoundsPoliciesGiveTheDefault)
{
    struct Case
    {
        const char *what;
        Json value;
        int min;
        int max;
        std::optional<int> perCommand;
        bool isDefault;
    };
    // Invitee bounds are turned into member counts by adding the creator: 4 to 20 invitees become
    // 5 to 21 members, and 20 is also kept as the limit per command. That limit must fit the
    // sizes. With at most 10 members only 9 can be invited, so 10 is refused; with at least 10
    // members 9 are needed, so 8 is refused. The last row holds the largest 64-bit value, where
    // adding one would overflow, so it has to be caught before the addition.
    for (const Case &c : {
             Case{"no object", "strict", 3, 100, std::nullopt, true},
             Case{"empty", Json::object(), 3, 100, std::nullopt, true},
             Case{"sizes",
                  {{"min_member_count", 4}, {"max_member_count", 50}},
                  4,
                  50,
                  std::nullopt,
                  false},
             Case{"sizes under other keys",
                  {{"min_members", "5"}, {"max_total_members", 60}},
                  5,
                  60,
                  std::nullopt,
                  false},
             Case{"invitee bounds only",
                  {{"min_invitees", 4}, {"max_invitees", 20}},
                  5,
                  21,
                  20,
                  false},
             Case{"150 per command",
                  {{"max_invitees_per_command", 150}},
                  3,
                  100,
                  std::nullopt,
                  true},
             Case{"min 2",
                  {{"min_member_count", 2}, {"max_member_count", 50}},
                  3,
                  100,
                  std::nullopt,
                  true},
             Case{"max 6001",
                  {{"min_member_count", 3}, {"max_member_count", 6001}},
                  3,
                  100,
                  std::nullopt,
                  true},
             Case{"max below min",
                  {{"min_member_count", 10}, {"max_member_count", 9}},
                  3,
                  100,
                  std::nullopt,
                  true},
             Case{"per command beyond the sizes",
                  {{"min_member_count", 3}, {"max_member_count", 10}, {"max_invitees", 10}},
                  3,
                  100,
                  std::nullopt,
                  true},
             Case{"per command below the minimum",
                  {{"min_member_count", 10}, {"max_member_count", 50}, {"max_invitees", 8}},
                  3,
                  100,
                  std::nullopt,
                  true},
             Case{"an invitee bound too large to count",
                  {{"min_invitees", 9223372036854775807LL}},
                  3,
                  100,
                  std::nullopt,
                  true},
         }) {
        SCOPED_TRACE(c.what);
        const auto policy = ChatGroupCreationPolicy::fromJson(c.value);
        EXPECT_EQ(policy.minMemberCount, c.min);
        EXPECT_EQ(policy.maxMemberCount, c.max);
        EXPECT_EQ(policy.maxInviteesPerCommand, c.perCommand);
        // Needed beside the sizes, since a policy that spells out 3 and 100 itself could not be
        // told from the default by its numbers.
        EXPECT_EQ(policy.isDefault, c.isDefault);
    }
}

TEST(ChatGroupCreationPolicy, GroupTypeVerdictAndDerivedLimits)
{
    // A minimum of 3 members means 2 invitees besides the creator. A maximum of 30 would allow 29,
    // but the smaller limit of 12 per command decides. Blanks around the group type are trimmed
    // and its case is kept.
    const auto policy = ChatGroupCreationPolicy::fromJson({{"min_member_count", 3},
                                                           {"max_member_count", 30},
                                                           {"max_invitees", 12},
                                                           {"group_type", " Work "},
                                                           {"can_create", " TRUE "}});
    EXPECT_EQ(policy.groupType, QStringLiteral("Work"));
    EXPECT_EQ(policy.canCreate, true);
    EXPECT_EQ(policy.lowerInviteeBound(), 2);
    EXPECT_EQ(policy.shownLowerInviteeBound(), 2);
    EXPECT_EQ(policy.inviteeLimit(), 12);
    EXPECT_FALSE(policy.acceptsInviteeCount(1));
    EXPECT_TRUE(policy.acceptsInviteeCount(12));
    EXPECT_FALSE(policy.acceptsInviteeCount(13));

    // An empty `canCreate` means that the server gave no readable verdict, which is different from
    // a refusal.
    struct Verdict
    {
        Json value;
        std::optional<bool> canCreate;
    };
    // Booleans and the texts for true, false, 1 and 0 are understood, but the number 1 is not,
    // although the text `"1"` is. Valid sizes accompany each verdict, so the policy around it is
    // an accepted one.
    for (const Verdict &v :
         {Verdict{false, false}, Verdict{"0", false}, Verdict{" false", false}, Verdict{"1", true},
          Verdict{1, std::nullopt}, Verdict{"yes", std::nullopt}}) {
        SCOPED_TRACE(v.value.dump());
        EXPECT_EQ(ChatGroupCreationPolicy::fromJson(
                      {{"min_member_count", 3}, {"max_member_count", 30}, {"can_create", v.value}})
                      .canCreate,
                  v.canCreate);
    }
    // A blank type counts as missing and falls back to `Public`.
    EXPECT_EQ(ChatGroupCreationPolicy::fromJson(
                  {{"min_member_count", 3}, {"max_member_count", 30}, {"group_type", " "}})
                  .groupType,
              QStringLiteral("Public"));
    // The default allows 2 to 99 invitees.
    EXPECT_EQ(ChatGroupCreationPolicy::defaultPolicy().inviteeLimit(), 99);
}

} // namespace
