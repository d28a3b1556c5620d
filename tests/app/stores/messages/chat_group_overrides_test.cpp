#include "app/session/session_store.h"
#include "app/stores/messages/chat_group_overrides.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

ChatGroupDetail detail(Json changes)
{
    Json data = {{"id", 12},
                 {"name", " 读书会 "},
                 {"avatar_url", " https://a/g.png "},
                 {"pinned_notice", "周六见"},
                 {"provider_group_id", " @g "}};
    data.update(changes);
    return ChatGroupDetail::fromJson(data);
}

TEST(ChatGroupOverrides, CachingATitleCachesNoticeAndAvatarUnderBothKeys)
{
    struct Case
    {
        const char *what;
        Json changes;
        QHash<QString, QString> titles;
        QHash<QString, QString> avatars;
    };
    const QString title = QStringLiteral("读书会");
    const QString avatar = QStringLiteral("https://a/g.png");
    for (const Case &c : {
             Case{"both keys",
                  Json::object(),
                  {{QStringLiteral("local:12"), title}, {QStringLiteral("provider:@g"), title}},
                  {{QStringLiteral("local:12"), avatar}, {QStringLiteral("provider:@g"), avatar}}},
             Case{"no IM group yet",
                  {{"provider_group_id", "  "}},
                  {{QStringLiteral("local:12"), title}},
                  {{QStringLiteral("local:12"), avatar}}},
             Case{"blank name and avatar", {{"name", " "}, {"avatar_url", ""}}, {}, {}},
         }) {
        SCOPED_TRACE(c.what);
        ProviderContainer container;
        container.read(chatGroupTitleOverridesProvider.notifier()).cache(detail(c.changes));
        EXPECT_EQ(container.read(chatGroupTitleOverridesProvider), c.titles);
        EXPECT_EQ(container.read(chatGroupAvatarOverridesProvider), c.avatars);
        EXPECT_EQ(container.read(chatGroupNoticeOverridesProvider).value(12),
                  QStringLiteral("周六见"));
    }
    // An empty notice is a notice too: it clears the shown one.
    ProviderContainer container;
    auto &notices = container.read(chatGroupNoticeOverridesProvider.notifier());
    notices.cache(detail(Json::object()));
    notices.cache(detail({{"pinned_notice", nullptr}}));
    EXPECT_EQ(container.read(chatGroupNoticeOverridesProvider).value(12, QStringLiteral("?")),
              QString());
}

TEST(ChatGroupOverrides, ProfilesOfNewGroupsNeedAnImGroupId)
{
    ProviderContainer container;
    auto &profiles = container.read(chatGroupConversationProfileOverridesProvider.notifier());
    profiles.cache(ChatGroupSummary::fromJson({{"id", 1}, {"provider_group_id", " "}}));
    EXPECT_TRUE(container.read(chatGroupConversationProfileOverridesProvider).isEmpty());
    profiles.cache(ChatGroupSummary::fromJson({{"id", 1}, {"provider_group_id", " @n "}}));
    EXPECT_EQ(container.read(chatGroupConversationProfileOverridesProvider).value("@n").id, 1);
}

TEST(ChatGroupMembershipProfileRefreshes, RemovesOnlyTheVeryEntryExpected)
{
    ProviderContainer container;
    auto &refreshes = container.read(chatGroupMembershipProfileRefreshesProvider.notifier());
    const auto first = std::make_shared<const ChatGroupSummary>(
        ChatGroupSummary::fromJson({{"id", 12}, {"provider_group_id", "@g"}}));
    const auto replaced = std::make_shared<const ChatGroupSummary>(*first);
    refreshes.cache(std::make_shared<const ChatGroupSummary>(
        ChatGroupSummary::fromJson({{"id", 0}, {"provider_group_id", "@z"}})));
    refreshes.cache(std::make_shared<const ChatGroupSummary>(
        ChatGroupSummary::fromJson({{"id", 3}, {"provider_group_id", ""}})));
    EXPECT_TRUE(container.read(chatGroupMembershipProfileRefreshesProvider).isEmpty());

    refreshes.cache(first);
    refreshes.cache(replaced);
    refreshes.remove(QStringLiteral(" @g "), first);
    EXPECT_EQ(container.read(chatGroupMembershipProfileRefreshesProvider).value("@g"), replaced)
        << "an equal copy is not the entry";
    refreshes.remove(QStringLiteral("@g"), replaced);
    EXPECT_TRUE(container.read(chatGroupMembershipProfileRefreshesProvider).isEmpty());
    refreshes.cache(first);
    refreshes.remove(QStringLiteral("@g"));
    EXPECT_TRUE(container.read(chatGroupMembershipProfileRefreshesProvider).isEmpty());
}

TEST(ChatGroupOverrides, AnAvatarNeedsAUrlOrFaces)
{
    const ChatGroupSummary none = ChatGroupSummary::fromJson({{"avatar_url", " "}});
    const ChatGroupSummary faces =
        ChatGroupSummary::fromJson({{"avatar_members", {{{"user_id", 1}}}}});
    const ChatGroupSummary url = ChatGroupSummary::fromJson({{"avatar_url", "u"}});
    EXPECT_FALSE(hasChatGroupConversationAvatar(nullptr));
    EXPECT_FALSE(hasChatGroupConversationAvatar(&none));
    EXPECT_TRUE(hasChatGroupConversationAvatar(&faces));
    EXPECT_TRUE(hasChatGroupConversationAvatar(&url));
}

} // namespace
