/*
 * Checks how one conversation and a set of lookup maps become a chat list row, and how a list of
 * such rows is narrowed by typed text. Two builders make the conversation and the group summary;
 * messagesChatRowOf joins a conversation with the lookups and a fixed time, and the tests read the
 * title, name, preview, time and fallback letter off the row. Each test fills its own lookups, so
 * the constant time is all they share. The search test passes typed text through
 * normalizedSearchQuery before filterChatRows.
 */
#include "app/stores/friend/friend_conversation_remarks.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/viewmodels/messages/messages_chat_rows.h"
#include "app/viewmodels/messages/messages_text.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

// The builder stamps conversations with 09:07 of this same date, so a row shows the bare "09:07"
// whatever day the tests run.
const QDateTime now(QDate(2026, 12, 16), QTime(15, 30));

// Leaving the preview out keeps it nullopt, which is not the same input as a preview made of
// blanks.
ImConversation conversation(ImConversationKind kind, const QString &target, const QString &title,
                            std::optional<QString> preview = std::nullopt)
{
    ImConversation c;
    c.key = {kind, target};
    c.title = title;
    c.lastMessagePreview = std::move(preview);
    c.updatedAt = QDateTime(now.date(), QTime(9, 7));
    return c;
}

ChatGroupSummary group(qint64 id, const QString &imId, const QString &name,
                       const QString &avatar = {})
{
    ChatGroupSummary g;
    g.id = id;
    g.name = name;
    g.providerGroupId = imId;
    g.avatarUrl = avatar;
    return g;
}

TEST(MessagesChatRows, GroupTitlePrefersRemarkThenOverrideThenProfileThenConversation)
{
    const auto g = ImConversationKind::group;
    MessagesChatLookups full;
    full.groupRemarks.insert("g1", "我的群");
    // Overrides are keyed through chatGroupProviderKey, while remarks and profiles use the plain
    // group id.
    full.groupTitleOverrides.insert(chatGroupProviderKey("g1"), "刚改的名");
    full.groupProfiles.insert("g1", group(5, "g1", "档案名"));
    MessagesChatLookups noRemark = full;
    // The insert replaces the copied remark with blanks. A blank remark must count as none, so the
    // override wins the title.
    noRemark.groupRemarks.insert("g1", "   ");
    MessagesChatLookups profileOnly;
    profileOnly.groupProfiles.insert("g1", group(5, "g1", "档案名"));

    struct Case
    {
        const MessagesChatLookups *lookups;
        const char *title;
        const char *name;
    };
    const MessagesChatLookups none;
    // Title and name part ways here: a remark or an override changes the title only, while the
    // name stays "档案名" from the profile and falls to the conversation's own title when there is no
    // profile.
    const Case cases[] = {
        {&full, "我的群", "档案名"},
        {&noRemark, "刚改的名", "档案名"},
        {&profileOnly, "档案名", "档案名"},
        {&none, "SDK 名", "SDK 名"},
    };
    for (const Case &c : cases) {
        const auto row = messagesChatRowOf(conversation(g, "g1", "SDK 名"), *c.lookups, now);
        EXPECT_EQ(row.title, QString::fromUtf8(c.title));
        EXPECT_EQ(row.name, QString::fromUtf8(c.name));
    }
}

TEST(MessagesChatRows, PrivateTitlePrefersTheFriendRemarkThenNickname)
{
    FriendSummary peer;
    peer.friendUserId = 7;
    peer.imUserId = "u7";
    peer.nickname = "小七";
    peer.avatarUrl = "https://img/u7.png";
    MessagesChatLookups lookups;
    lookups.friendsByImId.insert("u7", peer);
    // The conversation's title is just the id "u7", so a readable title can only come from the
    // friend entry. The spaces around the preview must be trimmed.
    const auto c = conversation(ImConversationKind::c2c, "u7", "u7", QStringLiteral("  你好 "));

    auto row = messagesChatRowOf(c, lookups, now);
    EXPECT_EQ(row.title, QStringLiteral("小七"));
    EXPECT_EQ(row.routeTitle, QStringLiteral("小七"));
    EXPECT_EQ(row.avatarUrl, QStringLiteral("https://img/u7.png"));
    EXPECT_EQ(row.preview, QStringLiteral("你好"));
    EXPECT_EQ(row.time, QStringLiteral("09:07"));

    lookups.friendRemarks.insert(friendRemarkKey("u7", 7), "七哥");
    row = messagesChatRowOf(c, lookups, now);
    EXPECT_EQ(row.title, QStringLiteral("七哥"));
    // The route keeps the friend's own name; the remark is the user's.
    EXPECT_EQ(row.routeTitle, QStringLiteral("小七"));
}

TEST(MessagesChatRows, PreviewAndLetterFallBack)
{
    const MessagesChatLookups none;
    const auto empty = messagesChatRowOf(
        conversation(ImConversationKind::c2c, "u1", QStringLiteral(" "), QStringLiteral("  ")),
        none, now);
    EXPECT_EQ(empty.shownPreview(), QStringLiteral("暂无新消息"));
    EXPECT_EQ(empty.fallbackLetter(), QStringLiteral("聊"));
    // The family emoji is several code points held together by joiners. The letter must be that
    // whole cluster, since cutting after one QChar would leave half a surrogate pair.
    const auto emoji = messagesChatRowOf(
        conversation(ImConversationKind::c2c, "u1", QStringLiteral("👩‍👩‍👧家")), none,
        now);
    EXPECT_EQ(emoji.fallbackLetter(), QStringLiteral("👩‍👩‍👧"));
}

TEST(MessagesChatRows, SearchMatchesTitleNameAndPreviewCaseInsensitively)
{
    const auto g = ImConversationKind::group;
    MessagesChatLookups lookups;
    lookups.groupTitleOverrides.insert(chatGroupProviderKey("g1"), "ABC 读书会");
    lookups.groupRemarks.insert("g1", "");
    const QList<MessagesChatRow> rows{
        messagesChatRowOf(conversation(g, "g1", "g1"), lookups, now),
        messagesChatRowOf(
            conversation(ImConversationKind::c2c, "u2", "Bob", QStringLiteral("See You")), lookups,
            now),
        messagesChatRowOf(conversation(ImConversationKind::c2c, "u3", "Carol"), lookups, now),
    };
    struct Case
    {
        const char *typed;
        QStringList targets;
    };
    // "bob see" runs from the title of u2 into its preview, so a query may span both. An empty
    // query keeps all three rows in their order.
    const Case cases[] = {
        {"abc", {"g1"}},          {"  ABC ", {"g1"}}, {"see you", {"u2"}}, {"bob see", {"u2"}},
        {"", {"g1", "u2", "u3"}}, {"zzz", {}},        {"读书", {"g1"}},
    };
    for (const Case &c : cases) {
        QStringList targets;
        for (const auto &row :
             filterChatRows(rows, normalizedSearchQuery(QString::fromUtf8(c.typed)))) {
            targets.append(row.key.targetId);
        }
        EXPECT_EQ(targets, c.targets) << c.typed;
    }
}

} // namespace
} // namespace orvat
