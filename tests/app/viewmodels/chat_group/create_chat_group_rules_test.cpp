/*
 * Checks the plain rules behind creating a chat group: which avatar types are accepted and under
 * what upload name, what the complete button shows, which texts describe the policy and a
 * selection result, and when the next page is loaded. The rules are called directly with values,
 * so no server or provider is involved. The avatar and button tests walk tables of cases, and
 * drafts come from a shared helper.
 */
#include "app/viewmodels/chat_group/create_chat_group_rules.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Invitee ids run upward from 100, so they are distinct and the selection size equals the
// requested count. Passing a group id gives a draft whose group was already created.
ChatGroupCreationDraft draftWith(int invitees, std::optional<qint64> group = std::nullopt)
{
    ChatGroupCreationDraft draft =
        ChatGroupCreationDraft::empty(1, QDateTime::currentDateTimeUtc());
    for (int i = 0; i < invitees; ++i)
        draft.selectedInvitees.append(ChatGroupInvitee::fromFriend(100 + i));
    draft.createdGroupId = group;
    return draft;
}

} // namespace

TEST(CreateChatGroupRules, AGifIsRefusedWhateverItsNameAndTheUploadNameFollowsTheType)
{
    struct Case
    {
        const char *mime;
        const char *name;
        std::optional<QString> expected;
        const char *uploadName;
    };
    // A supported declared type wins after trimming and lowercasing, so " IMAGE/PNG " beats the
    // name a.gif. Otherwise the name's extension decides, ignoring case. A name with an extension
    // is kept for the upload, while a blank or extensionless one becomes a default name whose
    // ending follows the type.
    const Case cases[] = {
        {" IMAGE/PNG ", "a.gif", QStringLiteral("image/png"), "a.gif"},
        {"image/gif", "animated.gif", std::nullopt, ""},
        {"image/gif", "renamed.jpg", QStringLiteral("image/jpeg"), "renamed.jpg"},
        {"", "Photo.JPEG", QStringLiteral("image/jpeg"), "Photo.JPEG"},
        {"", "shot.webp", QStringLiteral("image/webp"), "shot.webp"},
        {"", "noextension", std::nullopt, ""},
        {"image/webp", "  ", QStringLiteral("image/webp"), "chat-group-avatar.webp"},
        {"image/jpeg", "picture", QStringLiteral("image/jpeg"), "chat-group-avatar.jpg"},
        {"image/bmp", "x.bmp", std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto mime =
            chatGroupAvatarMimeType(QString::fromUtf8(c.mime), QString::fromUtf8(c.name));
        EXPECT_EQ(mime, c.expected);
        // A refused avatar has no type to build a name from, so the empty upload names in those
        // rows are not compared.
        if (mime) {
            EXPECT_EQ(chatGroupAvatarUploadName(QString::fromUtf8(c.name), *mime),
                      QString::fromUtf8(c.uploadName));
        }
    }
}

TEST(CreateChatGroupRules, TheCompleteButtonFollowsTheSelectionThePolicyAndTheDraft)
{
    const ChatGroupCreationPolicy policy = ChatGroupCreationPolicy::defaultPolicy();
    struct Case
    {
        const char *what;
        std::optional<ChatGroupCreationDraft> draft;
        std::optional<ChatGroupCreationPolicy> policy;
        bool busy;
        bool enabled;
        const char *label;
    };
    // The default policy allows 2 to 99 invitees, which disables both 1 and 100. A created group
    // enables the button even with nobody selected, because the remaining action is to enter it.
    // Being busy blanks the label.
    const Case cases[] = {
        {"one selected", draftWith(1), policy, false, false, "完成(1)"},
        {"two selected", draftWith(2), policy, false, true, "完成(2)"},
        {"past the limit", draftWith(100), policy, false, false, "完成(100)"},
        {"policy not loaded", draftWith(2), std::nullopt, false, false, "完成(2)"},
        {"a created group", draftWith(0, 77), policy, false, true, "继续进入"},
        {"busy", draftWith(2), policy, true, false, ""},
        {"draft not loaded", std::nullopt, policy, false, false, "完成(0)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto button = createChatGroupCompleteButton(c.draft, c.policy, c.busy);
        EXPECT_EQ(button.enabled, c.enabled);
        EXPECT_EQ(button.busy, c.busy);
        EXPECT_EQ(button.label, QString::fromUtf8(c.label));
    }
}

TEST(CreateChatGroupRules, TextsOfThePolicyAndOfTheSelection)
{
    const ChatGroupCreationPolicy policy = ChatGroupCreationPolicy::defaultPolicy();
    EXPECT_EQ(createChatGroupPolicyHint(policy),
              QStringLiteral(
                  "选择 2～99 位好友创建腾讯 Public 群，回调确认后进入 · 当前使用客户端默认策略"));
    // The policy counts members including the owner, while the hint counts invitees, so 4 to 30
    // members reads as 3 to 29 friends.
    const ChatGroupCreationPolicy server = ChatGroupCreationPolicy::fromJson(
        Json{{"min_member_count", 4}, {"max_member_count", 30}, {"group_type", " Work "}});
    EXPECT_EQ(createChatGroupPolicyHint(server),
              QStringLiteral("选择 3～29 位好友创建腾讯 Work 群，回调确认后进入"));
    EXPECT_EQ(chatGroupSelectionText(ChatGroupSelectionResult::limitReached, policy),
              QStringLiteral("最多可邀请 99 位对象"));
    EXPECT_EQ(chatGroupSelectionText(ChatGroupSelectionResult::locked, policy),
              QStringLiteral("上次建群尚未完成，请点击“继续进入”处理后再选择成员"));
    EXPECT_EQ(chatGroupSelectionText(ChatGroupSelectionResult::changed, policy), std::nullopt);

    // The threshold of 320 is inclusive, and a negative remainder still loads.
    for (const auto &[remaining, loads] : std::initializer_list<std::pair<int, bool>>{
             {321, false}, {320, true}, {0, true}, {-40, true}}) {
        SCOPED_TRACE(remaining);
        EXPECT_EQ(createChatGroupShouldLoadMore(remaining), loads);
    }
}
