/*
 * Checks how pinned messages, member roles and user profiles are decoded from loosely typed JSON.
 * Text is trimmed, numbers are accepted as text, and entries without a usable id are dropped while
 * their neighbours are kept. Lookups then work on the decoded records: pins by provider message
 * id, profiles through a map keyed by user id. Small local case tables drive the tests where many
 * input shapes lead to a few outcomes.
 */
#include "app/models/chat_group/group_message_pin.h"
#include "app/models/chat_group/group_message_user_profile.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The id is a Json value rather than text so that callers can pass numbers, null or blank strings.
Json pinJson(const Json &id, const QString &messageId = {})
{
    return {{"id", id}, {"provider_message_id", messageId.toStdString()}};
}

QStringList idsOf(const GroupMessagePinState &state)
{
    QStringList ids;
    for (const GroupPinnedMessage &pin : state.items)
        ids.append(pin.id);
    return ids;
}

TEST(GroupMessagePinStateTest, KeepsTheFirstTenPinsCountedAfterBlankIdsAreDropped)
{
    // The list starts with a blank id and a plain string, and has a null id after 3. Cutting to
    // ten entries before filtering would keep only ids 1 to 7; filtering first gives 1 to 10.
    Json items = Json::array();
    items.push_back(pinJson("  "));
    items.push_back("not a pin");
    for (int i = 1; i <= 12; ++i) {
        items.push_back(pinJson(i));
        if (i == 3)
            items.push_back(pinJson(nullptr));
    }
    const GroupMessagePinState state =
        GroupMessagePinState::fromJson({{"items", items}, {"pin_version", "7"}});
    EXPECT_EQ(idsOf(state), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(state.pinVersion, 7);
}

TEST(GroupMessagePinStateTest, ALoneItemCountsOnlyWhenItemsIsNoList)
{
    struct Case
    {
        const char *name;
        Json data;
        QStringList ids;
    };
    const Json one = pinJson(" p1 ", "m1");
    // The lone item is a fallback for a missing, null or non-list "items". An empty list is still
    // a list, so it wins and yields no pins.
    const std::vector<Case> cases = {
        {"item alone", {{"item", one}}, {"p1"}},
        {"items not a list", {{"items", "x"}, {"item", one}}, {"p1"}},
        {"items null", {{"items", nullptr}, {"item", one}}, {"p1"}},
        {"an empty items list wins", {{"items", Json::array()}, {"item", one}}, {}},
        {"item no object", {{"item", "p1"}}, {}},
        {"item with a blank id", {{"item", pinJson(" ")}}, {}},
        {"nothing", Json::object(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(GroupMessagePinState::fromJson(c.data)), c.ids);
    }
}

TEST(GroupMessagePinStateTest, ReadsAPinLenientlyWithTimesInUtc)
{
    const GroupPinnedMessage pin = GroupPinnedMessage::fromJson({
        {"id", 31},
        {"provider_message_id", " m-9 "},
        {"provider_message_sequence", "120"},
        {"provider_message_random", 77.9},
        {"sender_im_user_id", " u8\t"},
        {"sender_display_name", " 小林 "},
        {"message_kind", " text "},
        {"preview_text", " 你好 "},
        {"sent_at", "2026-03-01T08:30:00+08:00"},
        {"pinned_at", "yesterday"},
        {"version", "x"},
    });
    EXPECT_EQ(pin.id, "31");
    EXPECT_EQ(pin.providerMessageId, "m-9");
    EXPECT_EQ(pin.providerMessageSequence, 120);
    // A fraction is cut rather than rounded, so 77.9 reads as 77.
    EXPECT_EQ(pin.providerMessageRandom, 77);
    EXPECT_EQ(pin.senderImUserId, "u8");
    EXPECT_EQ(pin.senderDisplayName, QStringLiteral("小林"));
    EXPECT_EQ(pin.messageKind, "text");
    EXPECT_EQ(pin.previewText, QStringLiteral("你好"));
    ASSERT_TRUE(pin.sentAt.has_value());
    // QDateTime equality compares instants whatever the zone, so 08:30 at +08:00 equals 00:30 UTC
    // here; the timeSpec check below is what proves the value is held in UTC.
    EXPECT_EQ(*pin.sentAt, QDateTime(QDate(2026, 3, 1), QTime(0, 30), QTimeZone::utc()));
    EXPECT_EQ(pin.sentAt->timeSpec(), Qt::UTC);
    // An unreadable time leaves the optional empty, whereas an unreadable version becomes 0.
    EXPECT_FALSE(pin.pinnedAt.has_value());
    EXPECT_EQ(pin.version, 0);

    // Leading digits are not enough: "12abc" gives no sequence at all, not 12.
    const GroupPinnedMessage bare =
        GroupPinnedMessage::fromJson({{"id", "p"}, {"provider_message_sequence", "12abc"}});
    EXPECT_FALSE(bare.providerMessageSequence.has_value());
    EXPECT_FALSE(bare.providerMessageRandom.has_value());
    EXPECT_EQ(bare.previewText, "");
}

TEST(GroupMessagePinStateTest, FindsAPinByItsTrimmedMessageIdButNeverByABlankOne)
{
    const GroupMessagePinState state = GroupMessagePinState::fromJson(
        {{"items", Json::array({pinJson("p1", ""), pinJson("p2", "m2")})}});
    // The pin without a message id stays in the list, so a blank lookup would match p1 if blank
    // ids were not refused first.
    ASSERT_EQ(state.items.size(), 2);
    EXPECT_FALSE(state.findByProviderMessageId(QString()).has_value());
    EXPECT_FALSE(state.findByProviderMessageId(QStringLiteral("   ")).has_value());
    ASSERT_TRUE(state.findByProviderMessageId(QStringLiteral(" m2 ")).has_value());
    EXPECT_EQ(state.findByProviderMessageId(QStringLiteral(" m2 "))->id, "p2");
    EXPECT_FALSE(state.findByProviderMessageId(QStringLiteral("m3")).has_value());
}

TEST(GroupMessageRoleTest, MatchesExactlyAfterTrimming)
{
    struct Case
    {
        std::optional<QString> text;
        std::optional<GroupMessageRole> role;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("owner"), GroupMessageRole::owner},
        {QStringLiteral(" admin "), GroupMessageRole::admin},
        {QStringLiteral("member\n"), GroupMessageRole::member},
        {QStringLiteral("Owner"), std::nullopt},
        {QStringLiteral("ADMIN"), std::nullopt},
        {QStringLiteral("guest"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(tryParseGroupMessageRole(c.text), c.role);
        // Each case that expects a role also has text, which makes the dereference of c.text
        // valid. The API value must equal the trimmed input, so parsing and formatting agree.
        if (c.role) {
            EXPECT_EQ(groupMessageRoleApiValue(*c.role), c.text->trimmed());
        }
    }
}

TEST(GroupMessageProfilesResolutionTest, KeepsProfilesWithAnIdAndTheTrimmedUnresolvedIds)
{
    // Of five profile entries, the one with a blank id and the bare string "u9" are dropped. The
    // second "u1" stays, because the list itself does not remove duplicates.
    const Json data = {
        {"profiles", Json::array({
                         {{"im_user_id", " u1 "},
                          {"display_name", " 阿青 "},
                          {"avatar_url", " https://a/1.png "},
                          {"role", " owner "},
                          {"profile_version", "4"},
                          {"membership_version", 2.5}},
                         {{"im_user_id", "  "}, {"display_name", "nobody"}},
                         "u9",
                         {{"im_user_id", "u2"}, {"role", "Owner"}},
                         {{"im_user_id", "u1"}, {"display_name", "later"}, {"role", 1}},
                     })},
        {"unresolved_im_user_ids", Json::array({" u3 ", "", "u3", 44, nullptr, "  "})},
    };
    const GroupMessageProfilesResolution resolution =
        GroupMessageProfilesResolution::fromJson(data);
    ASSERT_EQ(resolution.profiles.size(), 3);
    const GroupMessageUserProfile &first = resolution.profiles.at(0);
    EXPECT_EQ(first.imUserId, "u1");
    EXPECT_EQ(first.displayName, QStringLiteral("阿青"));
    EXPECT_EQ(first.avatarUrl, "https://a/1.png");
    EXPECT_EQ(first.role, GroupMessageRole::owner);
    EXPECT_EQ(first.profileVersion, 4);
    EXPECT_EQ(first.membershipVersion, 2);
    // A role that matches nothing, such as "Owner" in the wrong case or the number 1, leaves the
    // role empty but does not discard the profile.
    EXPECT_EQ(resolution.profiles.at(1).role, std::nullopt);
    EXPECT_EQ(resolution.profiles.at(2).role, std::nullopt);
    EXPECT_EQ(resolution.unresolvedImUserIds, (QSet<QString>{"u3", "44"}));

    // Three profiles become two map entries, since both "u1" records share a key and the later one
    // replaces the earlier.
    const auto byId = resolution.profilesByImUserId();
    EXPECT_EQ(byId.size(), 2);
    EXPECT_EQ(byId.value("u1").displayName, "later");
}

TEST(GroupMessageProfilesResolutionTest, ReadsListsOnlyWhereListsAre)
{
    // Here "profiles" is a single object and the unresolved ids a single string; neither is
    // wrapped into a one-element list, so the result equals empty().
    const GroupMessageProfilesResolution resolution = GroupMessageProfilesResolution::fromJson(
        {{"profiles", {{"im_user_id", "u1"}}}, {"unresolved_im_user_ids", "u2"}});
    EXPECT_EQ(resolution, GroupMessageProfilesResolution::empty());
    EXPECT_TRUE(GroupMessageProfilesResolution::empty().profiles.isEmpty());
    EXPECT_TRUE(GroupMessageProfilesResolution::empty().unresolvedImUserIds.isEmpty());
}

} // namespace
