/*
 * Decodes the creator records from JSON text and compares them with expected values: the summary
 * card, its contacts, the detail page built around a summary, and the answer to a follow switch.
 * Unreadable scalars fall back to defaults and unusable list entries are dropped, so one bad field
 * does not cost the whole record. The copyWith tests cover the step after decoding, where a
 * changed copy must keep what it was not given. Summaries are also used as hash keys, which ties
 * their equality to their hash.
 */
#include "app/models/creator/creator_detail.h"
#include "app/models/creator/creator_follow_mutation_result.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

Json parsed(const char *text)
{
    return Json::parse(text);
}

// Each case compares the whole summary, so it also proves that the fields it does not mention
// stayed at their defaults.
TEST(CreatorSummary, ScalarsFallBackLenientlyToTheirDefaults)
{
    struct Case
    {
        const char *json;
        CreatorSummary expected;
    };
    // Starts from a default summary and applies one change, so an expected value spells out
    // nothing but its difference from the defaults.
    const auto with = [](auto change) {
        CreatorSummary summary;
        change(summary);
        return summary;
    };
    // Null and a missing key keep the default display name, but an empty string is taken as given
    // and replaces it. Blanks around a name are kept, and a number becomes its text.
    const Case cases[] = {
        {"{}", CreatorSummary{}},
        {R"({"display_name": null})", CreatorSummary{}},
        {R"({"display_name": ""})", with([](CreatorSummary &s) { s.displayName = QString(); })},
        {R"({"display_name": "  阿澈 "})",
         with([](CreatorSummary &s) { s.displayName = QStringLiteral("  阿澈 "); })},
        {R"({"display_name": 12})",
         with([](CreatorSummary &s) { s.displayName = QStringLiteral("12"); })},
        {R"({"id": "42", "follower_count": " 7 ", "like_count": 3.0, "post_count": "x"})",
         with([](CreatorSummary &s) {
             // Blanks around a number in text are accepted, so " 7 " is 7. Neither the floating
             // 3.0 nor the word "x" is read as a count, and both fields stay at their defaults.
             s.id = 42;
             s.followerCount = 7;
         })},
        {R"({"is_following": "true", "is_self": "1"})",
         with([](CreatorSummary &s) { s.isSelf = true; })},
        {R"({"is_following": 1})", with([](CreatorSummary &s) { s.isFollowing = true; })},
        {R"({"is_following": "1"})", with([](CreatorSummary &s) { s.isFollowing = true; })},
        {R"({"is_following": true})", with([](CreatorSummary &s) { s.isFollowing = true; })},
        {R"({"is_following": 0, "avatar_url": null, "cover_url": " c "})",
         with([](CreatorSummary &s) { s.coverUrl = QStringLiteral(" c "); })},
        {R"({"started_at": "not a date"})", CreatorSummary{}},
        {R"({"started_at": ""})", CreatorSummary{}},
        {R"({"started_at": "2026-03-01T08:30:00Z"})", with([](CreatorSummary &s) {
             s.startedAt = QDateTime(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);
         })},
        {R"({"started_at": "2026-03-01T16:30:00.250+08:00"})", with([](CreatorSummary &s) {
             // The offset is applied and the milliseconds are kept: 16:30:00.250 at +08:00 is
             // 08:30:00.250 in UTC.
             s.startedAt = QDateTime(QDate(2026, 3, 1), QTime(8, 30, 0, 250), Qt::UTC);
         })},
        {R"({"contacts": "weibo", "main_interests": {"name": "x"}})", CreatorSummary{}},
        {R"({"contacts": {"weibo": "w", "bilibili": null}})",
         with([](CreatorSummary &s) { s.contacts.weibo = QStringLiteral("w"); })},
        {R"({"categories": [{"code": "art", "name": "绘画"}, "music", 3, {"id": 2}]})",
         with([](CreatorSummary &s) {
             // Four entries give two items. The text "music" and the number 3 are dropped, while
             // the object without a name is kept as a default item.
             s.categories = {CreatorTaxonomyItem{QStringLiteral("绘画")}, CreatorTaxonomyItem{}};
         })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(CreatorSummary::fromJson(parsed(c.json)), c.expected);
    }
}

// A handle made of blanks or a tab does not count; one real handle in any of the three places is
// enough.
TEST(CreatorContacts, HasAnyNeedsOneHandleBeyondBlanks)
{
    EXPECT_FALSE(CreatorContacts{}.hasAny());
    EXPECT_FALSE((CreatorContacts{QStringLiteral("  "), QStringLiteral("\t"), QString()}.hasAny()));
    EXPECT_TRUE((CreatorContacts{QString(), QString(), QStringLiteral(" b ")}.hasAny()));
}

TEST(CreatorSummary, CopyWithReplacesOnlyWhatItIsGiven)
{
    const CreatorSummary original = CreatorSummary::fromJson(parsed(
        R"({"id": 5, "display_name": "阿澈", "avatar_url": "a", "intro": "i", "follower_count": 9,
            "cover_url": "c", "is_following": 1, "contacts": {"weibo": "w"}})"));
    // An empty change set must give back an equal summary.
    EXPECT_EQ(original.copyWith({}), original);

    // Being given is what counts, not the value: an empty avatar, a count of 0 and false all
    // overwrite what was there. Treating them as not set would make it impossible to clear an
    // avatar or to unfollow.
    const CreatorSummary changed = original.copyWith({.avatarUrl = QString(),
                                                      .displayName = QStringLiteral("新名"),
                                                      .followerCount = 0,
                                                      .isFollowing = false});
    CreatorSummary expected = original;
    expected.avatarUrl = QString();
    expected.displayName = QStringLiteral("新名");
    expected.followerCount = 0;
    expected.isFollowing = false;
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(changed.intro, QStringLiteral("i"));
    EXPECT_EQ(changed.contacts.weibo, QStringLiteral("w"));
}

// Equal summaries must hash alike, or QHash would file them as separate keys and a lookup with an
// equal card could miss.
TEST(CreatorSummary, EqualSummariesShareAHashAndKeyOneEntry)
{
    const Json data =
        parsed(R"({"id": 5, "display_name": "阿澈", "started_at": "2026-03-01T08:30:00Z",
                                 "categories": [{"name": "绘画"}]})");
    // Decoding the same data twice gives two separate objects, so the match has to come from their
    // values.
    const CreatorSummary a = CreatorSummary::fromJson(data);
    const CreatorSummary b = CreatorSummary::fromJson(data);
    EXPECT_EQ(qHash(a), qHash(b));

    QHash<CreatorSummary, int> byCard;
    byCard.insert(a, 1);
    byCard.insert(b, 2);
    // One differing field is enough for a new key. The second insert overwrote the first with 2,
    // and this copy adds another entry, which makes the size 2.
    byCard.insert(a.copyWith({.isFollowing = true}), 3);
    EXPECT_EQ(byCard.size(), 2);
    EXPECT_EQ(byCard.value(a), 2);
}

// The limit of three counts works that were kept, not entries that were read.
TEST(CreatorDetail, KeepsTheFirstThreePinnedWorksWithAPositivePostId)
{
    // Reading in order, 11 is kept, 0 is dropped, "13" is kept as a number, the text entry is
    // dropped and 14 is kept. That makes three, so 15 is left out.
    const CreatorDetail detail = CreatorDetail::fromJson(parsed(R"({
        "id": 5,
        "pinned_works": [
            {"post_id": 11, "title": "一", "view_count": "30"},
            {"post_id": 0, "title": "零"},
            {"post_id": "13", "cover_url": "c13", "like_count": 2},
            "not a work",
            {"post_id": 14},
            {"post_id": 15}
        ]})"));
    QList<qint64> ids;
    for (const CreatorPinnedWork &work : detail.pinnedWorks)
        ids.append(work.postId);
    EXPECT_EQ(ids, (QList<qint64>{11, 13, 14}));
    // The braces follow the field order: post id, title, cover, views, likes. Missing text is
    // empty and a missing count is 0.
    EXPECT_EQ(detail.pinnedWorks[0], (CreatorPinnedWork{11, QStringLiteral("一"), {}, 30, 0}));
    EXPECT_EQ(detail.pinnedWorks[1], (CreatorPinnedWork{13, {}, QStringLiteral("c13"), 0, 2}));

    // A value that is no list, and a list whose single work has a negative id, both end as an
    // empty list and raise no error.
    for (const char *notAList :
         {R"({"pinned_works": {"post_id": 1}})", R"({"pinned_works": [{"post_id": -3}]})",
          R"({"pinned_works": null})"}) {
        SCOPED_TRACE(notAList);
        EXPECT_TRUE(CreatorDetail::fromJson(parsed(notAList)).pinnedWorks.isEmpty());
    }
}

// The summary is read from the root object itself, beside the nested blocks for the entry
// community, the community list and the direct chat.
TEST(CreatorDetail, ReadsTheHomepageAroundTheRootSummary)
{
    const CreatorDetail detail = CreatorDetail::fromJson(parsed(R"({
        "id": 5, "display_name": "阿澈", "user_id": "77", "is_owner": 1,
        "entry_community": {"id": 8, "is_joined": true, "can_enter": true},
        "communities": [{"id": 8, "name": "画室", "member_count": "120", "post_count": 4},
                        {"id": 9, "name": null}, 7],
        "direct_chat": {"can_start": true, "target": {"im_user_id": "u_77"}},
        "chat_groups": [{"id": 1}]
    })"));
    EXPECT_EQ(detail.summary.id, 5);
    EXPECT_EQ(detail.summary.displayName, QStringLiteral("阿澈"));
    // The entry community came without a name and takes the general label, as does the listed
    // community whose name is null. The bare 7 in that list is dropped.
    EXPECT_EQ(detail.entryCommunity, (EntryCommunity{8, QStringLiteral("社区"), true}));
    EXPECT_EQ(detail.communities, (QList<CreatorCommunity>{{8, QStringLiteral("画室"), 120, 4},
                                                           {9, QStringLiteral("社区"), 0, 0}}));
    EXPECT_TRUE(detail.canStartDirectChat);
    EXPECT_EQ(detail.directChatImUserId, QStringLiteral("u_77"));
    EXPECT_EQ(detail.userId, 77);
    EXPECT_TRUE(detail.isOwner);

    struct Case
    {
        const char *json;
        std::optional<EntryCommunity> entry;
        std::optional<QString> imUserId;
        std::optional<qint64> userId;
    };
    // Absence and emptiness are told apart. A null entry_community gives none, but the text "c"
    // gives a default one. An empty im_user_id is kept as an empty string while null gives none,
    // and a user_id of 0 is kept while "x" gives none.
    const Case cases[] = {
        {"{}", std::nullopt, std::nullopt, std::nullopt},
        {R"({"entry_community": null, "direct_chat": "yes", "user_id": "x"})", std::nullopt,
         std::nullopt, std::nullopt},
        {R"({"entry_community": "c", "direct_chat": {"target": {"im_user_id": ""}}})",
         EntryCommunity{}, QString(), std::nullopt},
        {R"({"direct_chat": {"target": {"im_user_id": null}}, "user_id": 0})", std::nullopt,
         std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const CreatorDetail sparse = CreatorDetail::fromJson(parsed(c.json));
        // With no summary fields at the root, the summary must equal a default one, whatever the
        // nested blocks hold.
        EXPECT_EQ(sparse.summary, CreatorSummary{});
        EXPECT_EQ(sparse.entryCommunity, c.entry);
        EXPECT_FALSE(sparse.canStartDirectChat);
        EXPECT_EQ(sparse.directChatImUserId, c.imUserId);
        EXPECT_EQ(sparse.userId, c.userId);
        EXPECT_FALSE(sparse.isOwner);
    }
}

// An optional alone cannot say whether "no entry community" means leave it or remove it, so
// copyWith takes a separate Keep or Replace choice.
TEST(CreatorDetail, CopyWithReplacesTheEntryCommunityOnlyWhenAsked)
{
    CreatorDetail detail;
    detail.entryCommunity = EntryCommunity{8, QStringLiteral("画室"), false};
    detail.pinnedWorks = {CreatorPinnedWork{11}};
    CreatorSummary renamed;
    renamed.displayName = QStringLiteral("新名");

    // Given just a summary, the copy keeps both the entry community and the pinned works.
    const CreatorDetail kept = detail.copyWith(renamed);
    EXPECT_EQ(kept.summary, renamed);
    EXPECT_EQ(kept.entryCommunity, detail.entryCommunity);
    EXPECT_EQ(kept.pinnedWorks, detail.pinnedWorks);

    // With Keep, a community passed along is ignored: the result still has id 8, not 9.
    EXPECT_EQ(detail
                  .copyWith(renamed, std::nullopt, CreatorDetail::EntryCommunityChange::Keep,
                            EntryCommunity{9})
                  .entryCommunity,
              detail.entryCommunity);
    // Replace without a value clears the entry community.
    EXPECT_EQ(detail.copyWith(renamed, std::nullopt, CreatorDetail::EntryCommunityChange::Replace)
                  .entryCommunity,
              std::nullopt);
    // An empty list is a given value, so it removes the pinned works, unlike nullopt, which stands
    // for no change.
    const CreatorDetail joined = detail.copyWith(renamed, QList<CreatorPinnedWork>{},
                                                 CreatorDetail::EntryCommunityChange::Replace,
                                                 EntryCommunity{8, QStringLiteral("画室"), true});
    EXPECT_TRUE(joined.entryCommunity->isJoined);
    EXPECT_TRUE(joined.pinnedWorks.isEmpty());
}

// The number 1 turns is_following on, but the text "true" does not turn changed on; a real true
// does so for projection_pending. An empty object gives the default result.
TEST(CreatorFollowMutationResult, ReadsTheSwitchAnswerLeniently)
{
    EXPECT_EQ(CreatorFollowMutationResult::fromJson(parsed(
                  R"({"creator_id": 5, "is_following": 1, "follower_count": "10",
                      "changed": "true", "projection_pending": true})")),
              (CreatorFollowMutationResult{true, 10, false, true}));
    EXPECT_EQ(CreatorFollowMutationResult::fromJson(parsed("{}")), CreatorFollowMutationResult{});
}

} // namespace
