// Which rows the group settings page shows to the owner, an administrator
// and a member, with their values and whether they can be used now.

#include "app/viewmodels/chat_group_settings/chat_group_settings_rows.h"
#include "settings_world.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

using Id = ChatGroupSettingsRowId;

// Each test prepares the group that SettingsWorld serves, opens its settings state and compares
// the rows computed from that state. titles() checks which rows appear, in what order and whether
// they are usable, while find() and has() look at one row by its id. Nothing is cached: every
// helper calls rows() again, so a change made to world.state between two expectations shows in the
// next one without reopening the page.
class ChatGroupSettingsRowsTest : public ::testing::Test
{
protected:
    SettingsWorld world;

    QList<ChatGroupSettingsRow> rows()
    {
        // The callback decides how a member is named. Here it is the bare nickname, so an expected
        // owner such as 成员42 depends on no other naming rule.
        return chatGroupSettingsRows(*world.state,
                                     [](const ChatGroupMember &m) { return m.nickname; });
    }
    // "title" for a row that cannot be used now, "title*" for one that can.
    QStringList titles()
    {
        // The list keeps the order of the rows, so comparing it with a literal list also fails
        // when two rows swap places.
        QStringList out;
        for (const ChatGroupSettingsRow &r : rows())
            out.append(r.title + (r.usable ? QStringLiteral("*") : QString()));
        return out;
    }
    ChatGroupSettingsRow find(Id id)
    {
        for (const ChatGroupSettingsRow &r : rows()) {
            if (r.id == id)
                return r;
        }
        // ADD_FAILURE() marks the test as failed but lets it run on with a default row. Use has()
        // to check that a row is absent, because find() would fail the test.
        ADD_FAILURE() << "no row " << int(id);
        return {};
    }
    bool has(Id id)
    {
        for (const ChatGroupSettingsRow &r : rows()) {
            if (r.id == id)
                return true;
        }
        return false;
    }
};

TEST_F(ChatGroupSettingsRowsTest, TheOwnerMayChangeEverythingAndDissolves)
{
    world.open("owner");
    // 群主 is the one title without a star: even the owner can only read it. There is no 群专属号 row
    // here; it appears in the member test, which serves a group_handle.
    EXPECT_EQ(titles(), (QStringList{"群成员 (4)*", "群名称*",         "群号*",
                                     "群头像*",     "群公告*",         "群主",
                                     "群管理员*",   "转让群主*",       "群管理*",
                                     "群二维码*",   "群备注*",         "允许通过群号找到本群*",
                                     "群审核*",     "群消息已读回执*", "消息免打扰*",
                                     "置顶聊天*",   "查找聊天记录*",   "清空聊天记录*",
                                     "投诉举报*",   "解散群聊*"}));
    EXPECT_TRUE(find(Id::dissolve).destructive);
    EXPECT_TRUE(find(Id::qrCode).icon);
    EXPECT_EQ(find(Id::owner).value, QStringLiteral("成员42"));
}

TEST_F(ChatGroupSettingsRowsTest, AnAdministratorManagesMembersAndTheNoticeButNotTheGroupItself)
{
    world.open("admin");
    // Against the owner's list, 转让群主, 允许通过群号找到本群 and 群审核 are gone, 群名称, 群头像 and 群管理员 have lost
    // their star, and the last row leaves the group instead of dissolving it: 17 rows instead of
    // 20.
    EXPECT_EQ(titles(), (QStringList{"群成员 (4)*", "群名称", "群号*", "群头像", "群公告*", "群主",
                                     "群管理员", "群管理*", "群二维码*", "群备注*",
                                     "群消息已读回执*", "消息免打扰*", "置顶聊天*", "查找聊天记录*",
                                     "清空聊天记录*", "投诉举报*", "退出群聊*"}));
    EXPECT_EQ(find(Id::readReceipts).kind, ChatGroupSettingsRowKind::toggle);
    EXPECT_TRUE(find(Id::qrCode).icon);
    EXPECT_EQ(find(Id::owner).value, QStringLiteral("成员1"));
}

TEST_F(ChatGroupSettingsRowsTest, AMemberSeesValuesWhereManagersHaveSwitches)
{
    // The notice consists of two spaces, to show that blank text counts as no notice. The handle
    // is set so that its row appears.
    world.detail = SettingsWorld::detailAs(
        "member",
        {{"read_receipts_enabled", false}, {"pinned_notice", "  "}, {"group_handle", "reading"}});
    // With no owners and administrators served, the two rows that name them have to fall back to
    // the fixed texts expected below, 群主 and 暂无.
    world.owners.clear();
    world.admins.clear();
    world.openAsServed();
    EXPECT_EQ(titles(), (QStringList{"群成员 (4)*", "群名称", "群专属号*", "群号*", "群头像",
                                     "群公告", "群主", "群管理员", "群二维码", "群备注*",
                                     "群消息已读回执", "消息免打扰*", "置顶聊天*", "查找聊天记录*",
                                     "清空聊天记录*", "投诉举报*", "退出群聊*"}));
    EXPECT_EQ(find(Id::readReceipts).value, QStringLiteral("已关闭"));
    // The same row id is a toggle for managers and a plain value for a member, so code that
    // handles the row has to look at its kind and not only at its id.
    EXPECT_EQ(find(Id::readReceipts).kind, ChatGroupSettingsRowKind::value);
    EXPECT_EQ(find(Id::qrCode).value, QStringLiteral("仅群主或群管可生成"));
    EXPECT_FALSE(find(Id::qrCode).icon);
    EXPECT_EQ(find(Id::notice).value, QStringLiteral("暂未发布群公告"));
    EXPECT_EQ(find(Id::owner).value, QStringLiteral("群主")) << "no owner among the members";
    EXPECT_EQ(find(Id::administrators).value, QStringLiteral("暂无"));
    EXPECT_EQ(find(Id::groupHandle).value, QStringLiteral("reading"));
}

TEST_F(ChatGroupSettingsRowsTest, AGroupWithoutNumbersHasNoNumberRows)
{
    // One number is empty and the other a single space; both count as missing, so a test for an
    // empty string alone would not be enough for the handle.
    world.detail = SettingsWorld::detailAs("member", {{"group_code", ""}, {"group_handle", " "}});
    world.openAsServed();
    EXPECT_FALSE(has(Id::groupCode));
    EXPECT_FALSE(has(Id::groupHandle));
}

TEST_F(ChatGroupSettingsRowsTest, AnOwnerWhoIsNoLongerAnActiveMemberManagesNothing)
{
    world.open("owner");
    // The copy keeps the owner role and changes only the membership status, so what disappears
    // below is due to the status alone.
    ChatGroupDetail detail = *world.state->detail();
    detail.membershipStatus = QStringLiteral("left");
    // replaceDetail() ignores a detail older than the one shown, so the edited copy is given a
    // higher version to be taken over.
    detail.version += 1;
    world.state->replaceDetail(detail);
    EXPECT_FALSE(has(Id::management));
    EXPECT_FALSE(has(Id::discovery));
    EXPECT_FALSE(has(Id::approval));
    EXPECT_EQ(find(Id::readReceipts).kind, ChatGroupSettingsRowKind::value);
    EXPECT_FALSE(find(Id::notice).usable);
    EXPECT_FALSE(find(Id::memberPreview).usable) << "no \"查看全部\" for a viewer who left";
}

TEST_F(ChatGroupSettingsRowsTest, BusyAndAPendingChangeLockWhatTheyMust)
{
    world.open("owner");
    world.state->setBusy(true);
    // These rows are locked while a write runs. Those in the second list stay usable although the
    // state is busy.
    for (Id id : {Id::avatar, Id::administrators, Id::transferOwner, Id::discovery, Id::approval,
                  Id::readReceipts, Id::mute, Id::pin}) {
        EXPECT_FALSE(find(id).usable) << int(id);
    }
    for (Id id : {Id::name, Id::notice, Id::management, Id::qrCode, Id::remark, Id::dissolve}) {
        EXPECT_TRUE(find(id).usable) << int(id);
    }
    // Busy is cleared first, so that the locks checked next can come only from the pending change.
    world.state->setBusy(false);

    // An open change adds a row of its own and locks fewer rows than busy does: 允许通过群号找到本群 was
    // locked above but is usable here.
    world.state->setPendingChange(nlohmann::json{{"id", "c1"}, {"status", "pending"}});
    EXPECT_EQ(find(Id::managementChange).value, QStringLiteral("同步中，点击刷新"));
    for (Id id : {Id::administrators, Id::transferOwner, Id::readReceipts}) {
        EXPECT_FALSE(find(id).usable) << int(id);
    }
    EXPECT_TRUE(find(Id::discovery).usable);
    world.state->setPendingChange(nlohmann::json{{"id", "c1"}, {"status", "needs_attention"}});
    EXPECT_EQ(find(Id::managementChange).value, QStringLiteral("同步未完成，点击重试"));
    EXPECT_TRUE(find(Id::managementChange).usable);
    // An idle change is treated like none, so its row goes away again.
    world.state->setPendingChange(nlohmann::json{{"status", "idle"}});
    EXPECT_FALSE(has(Id::managementChange));
}

TEST_F(ChatGroupSettingsRowsTest, TheAdministratorsRowShowsAtMostThreeAndTheSwitchesTheirValues)
{
    // Four administrators are served, one more than the row shows. The first avatar is user 5, the
    // first one served, and the text value stays empty when there are avatars.
    world.admins = {settingsMember(5, "admin"), settingsMember(6, "admin"),
                    settingsMember(7, "admin"), settingsMember(8, "admin")};
    // Mute is on and pin is off, so mixing up the two switches would fail. The spaces around the
    // remark must be gone from the row's value.
    world.preference = {{"mute_notifications", true},
                        {"pinned", false},
                        {"conversation_remark", " 书友 "},
                        {"version", 2}};
    world.detail = SettingsWorld::detailAs(
        "owner", {{"join_policy", "approval"}, {"search_by_code_enabled", true}});
    world.openAsServed();
    const ChatGroupSettingsRow admins = find(Id::administrators);
    ASSERT_EQ(admins.avatars.size(), 3);
    EXPECT_EQ(admins.avatars[0].userId, 5);
    EXPECT_TRUE(admins.value.isEmpty());
    EXPECT_TRUE(find(Id::discovery).on);
    EXPECT_TRUE(find(Id::approval).on);
    EXPECT_TRUE(find(Id::mute).on);
    EXPECT_FALSE(find(Id::pin).on);
    EXPECT_EQ(find(Id::remark).value, QStringLiteral("书友"));
}

} // namespace
