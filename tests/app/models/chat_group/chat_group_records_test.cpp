/*
 * Checks how the chat group records are decoded from server JSON and what their predicates then
 * allow. The records differ on purpose in how strictly they read similar fields, so many tables
 * give the same value to several fields or to both the detail and the summary and expect different
 * results. Where a key is missing the tests pin the fallback, which may be another key, a
 * placeholder name or a fixed default. Time-dependent predicates take the current time as an
 * argument, which lets the tests use a fixed noon.
 */
#include "app/models/chat_group/chat_group_conversation_preference.h"
#include "app/models/chat_group/chat_group_create_authorization.h"
#include "app/models/chat_group/chat_group_creation_bootstrap.h"
#include "app/models/chat_group/chat_group_detail.h"
#include "app/models/chat_group/chat_group_invitation_summary.h"
#include "app/models/chat_group/chat_group_invite_code.h"
#include "app/models/chat_group/chat_group_join_application.h"
#include "app/models/chat_group/chat_group_member.h"
#include "app/models/chat_group/chat_group_summary.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Chosen to sit exactly one hour before the mute end used below, and exactly on the expiry of the
// creation grant.
const QDateTime kNoon = QDateTime::fromString(QStringLiteral("2025-03-01T12:00:00Z"), Qt::ISODate);

TEST(ChatGroupDetail, DecodesEveryFieldAndItsDefaults)
{
    // Several values come in an unexpected type: the id is text, the group code is a number and
    // the search flag is 1. They must still decode to a number, a text and true.
    const ChatGroupDetail full = ChatGroupDetail::fromJson({
        {"id", "12"},
        {"name", "周末徒步"},
        {"description", "每周六"},
        {"status", "disabled"},
        {"member_count", 8},
        {"join_policy", "approval"},
        {"pinned_notice", "带水"},
        {"provider_group_id", "@TGS#1"},
        {"sync_status", "synced"},
        {"can_enter_chat", true},
        {"membership",
         {{"role", "admin"},
          {"status", "active"},
          {"provider_sync_status", "synced"},
          {"mute_until", "2025-03-01T13:00:00Z"}}},
        {"avatar_url", "https://a/g.png"},
        {"member_limit", 50},
        {"version", 4},
        {"dissolution", {{"confirmation_token", "tok"}}},
        {"client_creation_pending", true},
        {"group_code", 123456},
        {"group_handle", "hike"},
        {"search_by_code_enabled", 1},
        {"read_receipts_enabled", false},
    });
    EXPECT_EQ(full.id, 12);
    EXPECT_EQ(full.name, QStringLiteral("周末徒步"));
    EXPECT_EQ(full.status, QStringLiteral("disabled"));
    EXPECT_EQ(full.joinPolicy, QStringLiteral("approval"));
    EXPECT_EQ(full.providerGroupId, QStringLiteral("@TGS#1"));
    EXPECT_TRUE(full.canEnterChat);
    EXPECT_EQ(full.viewerRole, QStringLiteral("admin"));
    EXPECT_EQ(full.membershipStatus, QStringLiteral("active"));
    EXPECT_EQ(full.providerSyncStatus, QStringLiteral("synced"));
    // The mute runs until 13:00. It holds at noon and is already over at 13:00 itself, so the end
    // instant is not part of it.
    EXPECT_TRUE(full.isViewerMutedAt(kNoon));
    EXPECT_FALSE(full.isViewerMutedAt(kNoon.addSecs(3600)));
    EXPECT_EQ(full.memberLimit, 50);
    EXPECT_EQ(full.version, 4);
    // The token sits inside the nested `dissolution` object but is exposed as a plain field of the
    // detail.
    EXPECT_EQ(full.dissolutionConfirmationToken, QStringLiteral("tok"));
    EXPECT_TRUE(full.clientCreationPending);
    EXPECT_EQ(full.groupCode, QStringLiteral("123456"));
    EXPECT_EQ(full.groupHandle, QStringLiteral("hike"));
    EXPECT_TRUE(full.searchByCodeEnabled);
    EXPECT_FALSE(full.readReceiptsEnabled);

    // Without membership: a member who has not joined and is not synced.
    const ChatGroupDetail bare = ChatGroupDetail::fromJson({{"membership", "none"}});
    EXPECT_EQ(bare.name, QStringLiteral("社群"));
    EXPECT_EQ(bare.status, QStringLiteral("active"));
    EXPECT_EQ(bare.viewerRole, QStringLiteral("member"));
    EXPECT_EQ(bare.membershipStatus, QStringLiteral("none"));
    EXPECT_EQ(bare.providerSyncStatus, QStringLiteral("pending"));
    EXPECT_EQ(bare.syncStatus, QStringLiteral("unknown"));
    EXPECT_FALSE(bare.providerGroupId);
    EXPECT_FALSE(bare.canEnterChat);
    EXPECT_FALSE(bare.isViewerMutedAt(kNoon));
    EXPECT_TRUE(bare.readReceiptsEnabled);
}

TEST(ChatGroupDetail, FlagsAreStrictOrLenientAsEachFieldSays)
{
    struct Case
    {
        const char *what;
        Json value;
        bool canEnter;   // strict: only true
        bool receipts;   // true when absent, else true or 1
        bool searchable; // true or 1
    };
    // One value is put under all three keys, so each row compares the three rules directly. The
    // number 1 separates strict from lenient, and null separates the receipts flag, which then
    // falls back to true, from the other two, which fall back to false. The texts `"1"` and
    // `"true"` satisfy none of them.
    for (const Case &c : {
             Case{"true", true, true, true, true},
             Case{"false", false, false, false, false},
             Case{"1", 1, false, true, true},
             Case{"text 1", "1", false, false, false},
             Case{"text true", "true", false, false, false},
             Case{"null", nullptr, false, true, false},
         }) {
        SCOPED_TRACE(c.what);
        const ChatGroupDetail d = ChatGroupDetail::fromJson({{"can_enter_chat", c.value},
                                                             {"read_receipts_enabled", c.value},
                                                             {"search_by_code_enabled", c.value}});
        EXPECT_EQ(d.canEnterChat, c.canEnter);
        EXPECT_EQ(d.readReceiptsEnabled, c.receipts);
        EXPECT_EQ(d.searchByCodeEnabled, c.searchable);
    }
}

// The detail replaces a limit of zero or less with 20, while the summary keeps the number and
// treats it as no limit. Sharing one default between them would make a group of 25 look full in
// the summary.
TEST(ChatGroupRecords, MemberLimitDefaultsDifferBetweenDetailAndSummary)
{
    struct Case
    {
        const char *what;
        Json limit;
        qint64 detail;
        qint64 summary;
    };
    for (const Case &c :
         {Case{"0", 0, 20, 0}, Case{"negative", -1, 20, -1}, Case{"absent", nullptr, 20, 0},
          Case{"text 30", "30", 30, 30}, Case{"not a number", "many", 20, 0}}) {
        SCOPED_TRACE(c.what);
        // 25 members lie between the detail's default of 20 and the given limit of 30, so a
        // wrongly applied default would block joining. No join policy is given, and that alone
        // does not block it either.
        Json group = {{"member_count", 25}, {"status", "active"}, {"my_status", "none"}};
        // A null limit in the table means that the key is left out, not that a JSON null is sent.
        if (!c.limit.is_null())
            group["member_limit"] = c.limit;
        EXPECT_EQ(ChatGroupDetail::fromJson(group).memberLimit, c.detail);
        const ChatGroupSummary summary = ChatGroupSummary::fromJson(group);
        EXPECT_EQ(summary.memberLimit, c.summary);
        // No limit in a summary lets anyone ask, whatever the count.
        EXPECT_EQ(summary.canRequestJoin(), c.summary <= 0 || 25 < c.summary);
    }
}

// A name counts as generated only if the whole text has the form `群聊(3人)`. The number in it is
// then replaced by the current member count, provided that count is positive.
TEST(ChatGroupRecords, GeneratedNamesFollowTheMemberCount)
{
    struct Case
    {
        const char *what;
        Json name;
        Json count;
        QString shown;
    };
    // The near misses must stay untouched because they may be names people typed. The row ending
    // in a line break catches a pattern whose end anchor also matches just before a final newline,
    // and the full-width digit catches a digit test that accepts more than ASCII. A numeric name
    // is turned into text, and a missing one gives the placeholder.
    for (const Case &c : {
             Case{"generated for 3, now 5", "群聊(3人)", 5, QStringLiteral("群聊(5人)")},
             Case{"count 0 keeps it", "群聊(3人)", 0, QStringLiteral("群聊(3人)")},
             Case{"count absent keeps it", "群聊(3人)", nullptr, QStringLiteral("群聊(3人)")},
             Case{"a blank before the parenthesis", "群聊 (3人)", 5, QStringLiteral("群聊 (3人)")},
             Case{"text after it", "群聊(3人)吧", 5, QStringLiteral("群聊(3人)吧")},
             Case{"a line break after it", "群聊(3人)\n", 5, QStringLiteral("群聊(3人)\n")},
             Case{"full-width digits", "群聊(３人)", 5, QStringLiteral("群聊(３人)")},
             Case{"a name of its own", "读书会", 5, QStringLiteral("读书会")},
             Case{"absent", nullptr, 5, QStringLiteral("社群")},
             Case{"a number", 42, 5, QStringLiteral("42")},
         }) {
        SCOPED_TRACE(c.what);
        Json group = Json::object();
        if (!c.name.is_null())
            group["name"] = c.name;
        if (!c.count.is_null())
            group["member_count"] = c.count;
        // The detail and the summary have to show the same name for the same group.
        EXPECT_EQ(ChatGroupDetail::fromJson(group).name, c.shown);
        EXPECT_EQ(ChatGroupSummary::fromJson(group).name, c.shown);
    }
}

TEST(ChatGroupSummary, ReadsItsKeyChainsAvatarFacesAndLenientMute)
{
    Json members = Json::array();
    for (int i = 1; i <= 12; ++i)
        members.push_back({{"user_id", i}, {"nickname", "n" + std::to_string(i)}});
    // The stray text goes in front to show that filtering comes before the limit of nine. Cutting
    // the list to nine first and filtering afterwards would leave eight members, ending with user
    // 8 instead of 9.
    members.insert(members.begin(), "not an object");
    // `group_status` and `membership_status` are both present, so the `status` value `pending`
    // must not show up in either field.
    const ChatGroupSummary s = ChatGroupSummary::fromJson({
        {"id", 5},
        {"group_status", "active"},
        {"status", "pending"},
        {"role", "owner"},
        {"membership_status", "active"},
        {"avatar_members", members},
        {"mute_notifications", "1"},
        {"joined_at", "2025-01-02T03:04:05Z"},
    });
    EXPECT_EQ(s.status, QStringLiteral("active"));
    EXPECT_EQ(s.viewerRole, QStringLiteral("owner"));
    EXPECT_EQ(s.membershipStatus, QStringLiteral("active"));
    ASSERT_EQ(s.avatarMembers.size(), 9);
    EXPECT_EQ(s.avatarMembers.first().userId, 1);
    EXPECT_EQ(s.avatarMembers.last().userId, 9);
    EXPECT_FALSE(s.muteNotifications) << "\"1\" is no lenient flag";
    EXPECT_TRUE(s.joinedAt);

    // `status` stands in for the group status and the membership alike.
    const ChatGroupSummary fallback =
        ChatGroupSummary::fromJson({{"status", "pending"}, {"mute_notifications", 1}});
    EXPECT_EQ(fallback.status, QStringLiteral("pending"));
    EXPECT_EQ(fallback.membershipStatus, QStringLiteral("pending"));
    EXPECT_TRUE(fallback.isJoinApplicationPending());
    EXPECT_TRUE(fallback.muteNotifications);
    // A list of avatar members that is not an array gives an empty list and no exception.
    EXPECT_EQ(ChatGroupSummary::fromJson({{"avatar_members", "x"}}).avatarMembers.size(), 0);
    EXPECT_EQ(ChatGroupAvatarMember::fromJson(Json::object()).nickname, QStringLiteral("群成员"));
}

// The decisions combine three inputs. The group must be active for any action in the table to be
// offered. Someone with no membership, or who left, can join; a pending or active member can
// cancel or leave, except the owner. Managing needs an active membership as admin or owner.
TEST(ChatGroupDetail, PredicatesDecideTheOfferedActions)
{
    struct Case
    {
        const char *status;
        const char *membership;
        const char *role;
        bool canJoin;
        bool canCancelOrLeave;
        bool canManage;
    };
    for (const Case &c : {
             Case{"active", "none", "member", true, false, false},
             Case{"active", "pending", "member", false, true, false},
             Case{"active", "active", "member", false, true, false},
             Case{"active", "active", "admin", false, true, true},
             Case{"active", "active", "owner", false, false, true},
             Case{"disabled", "active", "owner", false, false, false},
             Case{"disabled", "none", "member", false, false, false},
             Case{"active", "left", "member", true, false, false},
         }) {
        // The row is named from its own three inputs, so a failure shows the combination without a
        // separate description.
        SCOPED_TRACE(std::string(c.status) + "/" + c.membership + "/" + c.role);
        const ChatGroupDetail d = ChatGroupDetail::fromJson(
            {{"status", c.status}, {"membership", {{"status", c.membership}, {"role", c.role}}}});
        EXPECT_EQ(d.canJoin(), c.canJoin);
        EXPECT_EQ(d.canCancelOrLeave(), c.canCancelOrLeave);
        EXPECT_EQ(d.canManageMembers(), c.canManage);
    }
}

TEST(ChatGroupSummary, CanRequestJoinNeedsAnOpenActiveGroupWithRoom)
{
    struct Case
    {
        const char *what;
        Json group;
        bool can;
    };
    // Satisfies each condition at once, so a row that changes one field shows that this field
    // alone can refuse the request.
    const Json open = {{"group_status", "active"},
                       {"my_status", "none"},
                       {"join_policy", "open"},
                       {"member_count", 10},
                       {"member_limit", 20}};
    // Holds the base by reference but edits a copy, so the rows do not affect one another.
    const auto with = [&open](const char *key, Json value) {
        Json copy = open;
        copy[key] = std::move(value);
        return copy;
    };
    // The full group has 20 members of 20, so joining needs a count strictly below the limit.
    for (const Case &c : {
             Case{"open with room", open, true},
             Case{"approval", with("join_policy", "approval"), true},
             Case{"another policy", with("join_policy", "invite_only"), false},
             Case{"full", with("member_count", 20), false},
             Case{"joined", with("my_status", "active"), false},
             Case{"pending", with("my_status", "pending"), false},
             Case{"disabled", with("group_status", "disabled"), false},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChatGroupSummary::fromJson(c.group).canRequestJoin(), c.can);
    }
}

TEST(ChatGroupMember, MergingKeepsIdentityAndTakesState)
{
    // The record already held has the identity fields: name, sort key, avatar and IM id.
    const ChatGroupMember mine = ChatGroupMember::fromJson({{"user_id", 3},
                                                            {"nickname", "阿三"},
                                                            {"avatar_url", "a"},
                                                            {"nickname_sort_key", "asan"},
                                                            {"im_user_id", "u3"},
                                                            {"role", "member"},
                                                            {"version", 1}});
    // Carries another user id and no name, so a merge that simply took the newer record would be
    // noticed at once.
    const ChatGroupMember fresh =
        ChatGroupMember::fromJson({{"user_id", 99},
                                   {"role", "admin"},
                                   {"status", "active"},
                                   {"version", 2},
                                   {"mute_until", "2025-03-01T13:00:00Z"}});
    // The id, nickname, sort key and IM id come from `mine`; the role, version and mute end come
    // from `fresh`.
    const ChatGroupMember merged = mine.mergeState(fresh);
    EXPECT_EQ(merged.userId, 3);
    EXPECT_EQ(merged.nickname, QStringLiteral("阿三"));
    EXPECT_EQ(merged.imUserId, QStringLiteral("u3"));
    EXPECT_EQ(merged.nicknameSortKey, QStringLiteral("asan"));
    EXPECT_EQ(merged.role, QStringLiteral("admin"));
    EXPECT_EQ(merged.version, 2);
    EXPECT_TRUE(merged.isMutedAt(kNoon));
    // Decoding filled the missing nickname with a placeholder. That is why the merge must not copy
    // names from a state update: the placeholder would replace the real one.
    EXPECT_EQ(fresh.nickname, QStringLiteral("社群成员"));
}

TEST(ChatGroupConversationPreference, MuteIsStrictAndPinnedFollowsPinnedAt)
{
    struct Case
    {
        const char *what;
        Json data;
        bool muted;
        bool pinned;
    };
    // Either a true `pinned` or a `pinned_at` that is not null pins the conversation, so a set
    // time wins over `pinned` being false. The number 1 is accepted for neither flag.
    for (const Case &c : {
             Case{"true and true", {{"mute_notifications", true}, {"pinned", true}}, true, true},
             Case{"1 is no strict flag", {{"mute_notifications", 1}, {"pinned", 1}}, false, false},
             Case{"pinned_at set",
                  {{"pinned", false}, {"pinned_at", "2025-01-01T00:00:00Z"}},
                  false,
                  true},
             Case{"pinned_at null", {{"pinned_at", nullptr}}, false, false},
         }) {
        SCOPED_TRACE(c.what);
        const auto p = ChatGroupConversationPreference::fromJson(c.data);
        EXPECT_EQ(p.muteNotifications, c.muted);
        EXPECT_EQ(p.pinned, c.pinned);
    }
    // An empty remark is read as no remark at all, while a version sent as text is still read as a
    // number.
    const auto remark =
        ChatGroupConversationPreference::fromJson({{"conversation_remark", ""}, {"version", "3"}});
    EXPECT_FALSE(remark.conversationRemark);
    EXPECT_EQ(remark.version, 3);
}

TEST(ChatGroupInvitationSummary, ReadsKeyChainsAndTellsLegacyInvitationsApart)
{
    struct Case
    {
        const char *what;
        Json data;
        ChatGroupInvitationSummary expected;
    };
    // The expected records are built field by field and compared as a whole, so a field filled by
    // mistake fails the row as well.
    ChatGroupInvitationSummary direct;
    direct.id = 1;
    direct.chatGroupId = 7;
    direct.chatGroupName = QStringLiteral("读书会");
    direct.counterpartNickname = QStringLiteral("小王");
    direct.counterpartAvatarUrl = QStringLiteral("a1");
    direct.status = QStringLiteral("pending");
    direct.inviterUserId = 4;
    direct.inviteeUserId = 5;
    // Both JSON layouts must give the same content; only the id and the legacy mark differ.
    ChatGroupInvitationSummary nested = direct;
    nested.id = 2;
    nested.isLegacyInvitation = false;
    ChatGroupInvitationSummary bare;
    // In the first row `membership_status` says `pending` and `status` says `accepted`, and the
    // first one wins. The second row has neither the flat group keys nor the counterpart keys, so
    // the values come from the nested `group` and `inviter` objects, and `user_id` stands in for
    // the invitee.
    for (const Case &c : {
             Case{"direct keys",
                  {{"id", 1},
                   {"chat_group_id", 7},
                   {"chat_group_name", "读书会"},
                   {"counterpart_nickname", "小王"},
                   {"counterpart_avatar_url", "a1"},
                   {"membership_status", "pending"},
                   {"status", "accepted"},
                   {"inviter_user_id", 4},
                   {"invitee_user_id", 5}},
                  direct},
             Case{"fallbacks and nested objects",
                  {{"application_id", 2},
                   {"group", {{"id", 7}, {"name", "读书会"}}},
                   {"inviter", {{"nickname", "小王"}, {"avatar_url", "a1"}}},
                   {"status", "pending"},
                   {"inviter_user_id", "4"},
                   {"user_id", 5}},
                  nested},
             Case{"nothing", Json::object(), bare},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChatGroupInvitationSummary::fromJson(c.data), c.expected);
    }
    // Withdrawing needs both a legacy invitation and the pending status. The two checks that
    // follow each break one of these conditions.
    EXPECT_TRUE(direct.canCancelLegacy());
    EXPECT_FALSE(nested.canCancelLegacy()) << "an application cannot be withdrawn this way";
    ChatGroupInvitationSummary accepted = direct;
    accepted.status = QStringLiteral("accepted");
    EXPECT_FALSE(accepted.canCancelLegacy());
    // A null `application_id` counts as absent, so testing merely for the key would misjudge this
    // record.
    EXPECT_TRUE(
        ChatGroupInvitationSummary::fromJson({{"application_id", nullptr}}).isLegacyInvitation);
}

TEST(ChatGroupJoinApplication, DefaultsAndMemberInvites)
{
    // An application without a status counts as pending, and one without a request source is not a
    // member invite.
    const auto bare = ChatGroupJoinApplication::fromJson(Json::object());
    EXPECT_EQ(bare.nickname, QStringLiteral("申请人"));
    EXPECT_EQ(bare.status, QStringLiteral("pending"));
    EXPECT_FALSE(bare.isMemberInvite());
    EXPECT_TRUE(
        ChatGroupJoinApplication::fromJson({{"request_source", "member_invite"}}).isMemberInvite());
}

TEST(ChatGroupInviteCode, OnlyAnInitialDeliveryShowsItsCode)
{
    struct Case
    {
        const char *what;
        Json data;
        QString delivery;
        bool shown;
    };
    // When the server names no delivery, it is derived from the code: a code that is not blank
    // means `initial`, and otherwise the result is `not_recoverable`. Display then needs the
    // delivery to be `initial` and a code to be there, as the last two rows show by failing one
    // condition each.
    for (const Case &c : {
             Case{"code without delivery",
                  {{"invite_code", "AB12"}},
                  QStringLiteral("initial"),
                  true},
             Case{"neither", Json::object(), QStringLiteral("not_recoverable"), false},
             Case{"blank code", {{"invite_code", "  "}}, QStringLiteral("not_recoverable"), false},
             Case{"delivered earlier",
                  {{"invite_code", "AB12"}, {"code_delivery", "existing"}},
                  QStringLiteral("existing"),
                  false},
             Case{"initial but empty",
                  {{"invite_code", ""}, {"code_delivery", "initial"}},
                  QStringLiteral("initial"),
                  false},
         }) {
        SCOPED_TRACE(c.what);
        const auto code = ChatGroupInviteCode::fromJson(c.data);
        EXPECT_EQ(code.codeDelivery, c.delivery);
        EXPECT_EQ(code.canDisplay(), c.shown);
    }
}

TEST(ChatGroupCreateAuthorization, ReadsTheGrantAndItsPredicates)
{
    // The expiry of 20:00 at +08:00 is 12:00 UTC, the same instant as `kNoon`, so one second on
    // either side decides whether the grant still holds.
    const Json authorized = {{"id", 9},
                             {"creation_status", "client_create_authorized"},
                             {"provider_group_id", "@TGS#9"},
                             {"provider_group_type", "Public"},
                             {"provider_group_name", "群聊(3人)"},
                             {"initial_member_im_user_ids", {" u2", "u2", "", "u3", nullptr, 7}},
                             {"creation_grant", "g"},
                             {"creation_expires_at", "2025-03-01T20:00:00+08:00"}};
    const auto a = ChatGroupCreateAuthorization::fromJson(authorized);
    // Ids are trimmed before duplicates are removed, so `" u2"` and `"u2"` become one. The empty
    // text and the null are dropped, and the number 7 becomes text.
    EXPECT_EQ(a.initialMemberImUserIds,
              (QStringList{QStringLiteral("u2"), QStringLiteral("u3"), QStringLiteral("7")}));
    EXPECT_FALSE(a.group) << "no name, no detail";
    EXPECT_TRUE(a.isClientCreateAuthorized());
    // Checked apart from the instant, since times with different offsets can compare equal.
    EXPECT_EQ(a.creationExpiresAt->timeSpec(), Qt::UTC);
    EXPECT_TRUE(a.canCreateWithSdk(kNoon.addSecs(-1)));
    EXPECT_FALSE(a.canCreateWithSdk(kNoon.addSecs(1)));
    // Once expired, the authorisation cannot be used with the SDK and asks for recovery instead,
    // though its status is unchanged.
    EXPECT_TRUE(a.needsAuthorizationRecovery(kNoon.addSecs(1)));

    // Adding a name is what makes the group detail appear, and that detail applies the same
    // renaming as elsewhere: generated for 3, shown for 4.
    Json withName = authorized;
    withName["name"] = "群聊(3人)";
    withName["member_count"] = 4;
    EXPECT_EQ(ChatGroupCreateAuthorization::fromJson(withName).group->name,
              QStringLiteral("群聊(4人)"));

    struct Case
    {
        const char *what;
        Json changes;
        bool authorized;
        bool recovery;
    };
    // Recovery requires a grant that is authorised in the first place. With no id, or with
    // creation already completed, `not_recoverable` therefore has no effect. A missing expiry does
    // not ask for recovery by itself.
    for (const Case &c : {
             Case{"blank grant", {{"creation_grant", " "}}, false, false},
             Case{"another status",
                  {{"creation_status", "client_create_in_progress"}},
                  false,
                  false},
             Case{"no id", {{"id", 0}, {"code_delivery", "not_recoverable"}}, false, false},
             Case{"not recoverable", {{"code_delivery", "not_recoverable"}}, true, true},
             Case{"not recoverable but completed",
                  {{"code_delivery", "not_recoverable"},
                   {"creation_status", "client_create_completed"}},
                  false,
                  false},
             Case{"no expiry", {{"creation_expires_at", nullptr}}, true, false},
         }) {
        SCOPED_TRACE(c.what);
        Json data = authorized;
        // Overwrites the named keys and keeps the others, so each row differs from the valid grant
        // only in what it lists.
        data.update(c.changes);
        const auto changed = ChatGroupCreateAuthorization::fromJson(data);
        EXPECT_EQ(changed.isClientCreateAuthorized(), c.authorized);
        // Asked an hour before the expiry, so a true result here has to come from the delivery
        // state and not from the time.
        EXPECT_EQ(changed.needsAuthorizationRecovery(kNoon.addSecs(-3600)), c.recovery);
    }
}

TEST(ChatGroupCreationBootstrap, ReadsTheManagedGroupsAndThePolicy)
{
    // The page of managed groups is read from the top level, next to the nested policy. The extra
    // braces around the item make `items` an array holding one object; without them it would be a
    // plain object.
    const auto bootstrap = ChatGroupCreationBootstrap::fromJson(
        {{"items", {{{"id", 1}, {"provider_group_id", "@g1"}}}},
         {"has_more", true},
         {"next_cursor", "2"},
         {"creation_policy", {{"min_member_count", 4}, {"max_member_count", 50}}}});
    // An assertion rather than an expectation, so the test ends here if the page was not read.
    ASSERT_EQ(bootstrap.managedGroups.items.size(), 1);
    EXPECT_TRUE(bootstrap.managedGroups.hasMore);
    EXPECT_EQ(bootstrap.policy.minMemberCount, 4);
    EXPECT_FALSE(bootstrap.policy.isDefault);
    // A response without a policy still gives a usable one, marked as the default.
    EXPECT_TRUE(ChatGroupCreationBootstrap::fromJson(Json::object()).policy.isDefault);
}

} // namespace
