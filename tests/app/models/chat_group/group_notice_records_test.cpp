/*
 * Checks how pages of group notices, the notices themselves and decision results are decoded, and
 * how a decision is applied to a pending notice. The page template reads the envelope and hands
 * each item to a decoder passed in by the caller, which the decode helper fixes to application
 * notices. Fields are read independently, so one unreadable value falls back without spoiling the
 * rest. A decoded decision result is finally fed into a decoded notice to produce the decided one.
 */
#include "app/models/chat_group/group_notice.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

using ApplicationPage = GroupNoticePageOf<ManagedGroupApplicationNotice>;

// The item decoder is passed as a function pointer, so the page type needs no knowledge of the
// notice type it carries.
ApplicationPage decode(const Json &data)
{
    return ApplicationPage::fromJson(data, &ManagedGroupApplicationNotice::fromJson);
}

// Expected values follow the input in each row. In cursor and total, an empty optional means
// "none", which is distinct from a total of 0.
struct PageCase
{
    const char *name;
    Json data;
    qsizetype items;
    std::optional<QString> cursor;
    bool hasMore;
    std::optional<qint64> total;
};

TEST(GroupNoticeRecordsTest, APageReadsWhatItCanOfEachField)
{
    const Json one = {{"id", 1}};
    // A missing or null total is none, but an unreadable one such as "many" is 0. The cursor and
    // the has-more flag are not reconciled: a blank cursor reads as none while hasMore stays true,
    // so a caller cannot infer one from the other. An array in place of the page object gives all
    // defaults.
    const PageCase cases[] = {
        {"items not a list keeps the rest",
         {{"items", {{"id", 1}}}, {"next_cursor", "c2"}, {"has_more", true}, {"total_count", 7}},
         0,
         QStringLiteral("c2"),
         true,
         7},
        {"non-object elements are skipped",
         {{"items", Json::array({one, 3, "x", nullptr, one})}},
         2,
         std::nullopt,
         false,
         std::nullopt},
        {"total as text", {{"items", Json::array()}, {"total_count", "12"}}, 0, {}, false, 12},
        {"total as a fraction", {{"total_count", 3.9}}, 0, {}, false, 3},
        {"total unreadable is 0", {{"total_count", "many"}}, 0, {}, false, 0},
        {"total null is none", {{"total_count", nullptr}}, 0, {}, false, std::nullopt},
        {"a blank cursor ends the section",
         {{"next_cursor", "  "}, {"has_more", true}},
         0,
         std::nullopt,
         true,
         std::nullopt},
        {"the cursor trimmed, a number as text",
         {{"next_cursor", 42}},
         0,
         QStringLiteral("42"),
         false,
         std::nullopt},
        {"only the literal true has more",
         {{"has_more", "true"}, {"next_cursor", " c "}},
         0,
         QStringLiteral("c"),
         false,
         std::nullopt},
        {"not an object at all", Json::array({one}), 0, std::nullopt, false, std::nullopt},
    };
    for (const PageCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ApplicationPage page = decode(c.data);
        EXPECT_EQ(page.items.size(), c.items);
        EXPECT_EQ(page.nextCursor, c.cursor);
        EXPECT_EQ(page.hasMore, c.hasMore);
        EXPECT_EQ(page.totalCount, c.total);
    }
}

TEST(GroupNoticeRecordsTest, NoticesFallBackToTheirDefaultsAndReadNumbersLeniently)
{
    // An empty object still yields a displayable notice; the missing status becomes "pending",
    // which is why isPending() holds.
    const ManagedGroupApplicationNotice bare =
        ManagedGroupApplicationNotice::fromJson(Json::object());
    EXPECT_EQ(bare.chatGroupName, QStringLiteral("群聊"));
    EXPECT_EQ(bare.nickname, QStringLiteral("申请人"));
    EXPECT_EQ(bare.status, QStringLiteral("pending"));
    EXPECT_EQ(bare.requestSource, QStringLiteral("self"));
    EXPECT_TRUE(bare.isPending());
    EXPECT_FALSE(bare.occurredAt);

    // Numbers arrive as text, fraction, flag and malformed text: "15" reads as 15, 7.8 as 7, and
    // both true and "9x" as 0.
    const ManagedGroupApplicationNotice read =
        ManagedGroupApplicationNotice::fromJson({{"id", "15"},
                                                 {"chat_group_id", 7.8},
                                                 {"user_id", true},
                                                 {"request_source", "member_invite"},
                                                 {"requested_by_user_id", "9x"},
                                                 {"created_at", "2026-03-01T08:00:00Z"},
                                                 {"occurred_at", "not a time"}});
    EXPECT_EQ(read.id, 15);
    EXPECT_EQ(read.chatGroupId, 7);
    EXPECT_EQ(read.userId, 0) << "a flag is no number";
    EXPECT_EQ(read.requestedByUserId, 0);
    EXPECT_EQ(read.createdAt->toUTC().toString(Qt::ISODate),
              QStringLiteral("2026-03-01T08:00:00Z"));
    // An unreadable occurred_at stays empty even though created_at is valid; the one does not
    // stand in for the other.
    EXPECT_FALSE(read.occurredAt);

    // Removal notices have their own nickname default, and a missing leave source stays an empty
    // string.
    const ManagedGroupRemovalNotice removal = ManagedGroupRemovalNotice::fromJson({{"id", 3}});
    EXPECT_EQ(removal.nickname, QStringLiteral("群成员"));
    EXPECT_EQ(removal.chatGroupName, QStringLiteral("群聊"));
    EXPECT_EQ(removal.leaveSource, QString());
}

TEST(GroupNoticeRecordsTest, ADecisionResultKeepsOnlyAPositiveReviewerAndANonBlankNote)
{
    // A reviewer id of 0 and a note of spaces both count as absent. The status has no "pending"
    // default here, unlike that of a notice.
    const GroupNoticeDecisionResult blank = GroupNoticeDecisionResult::fromJson(
        {{"id", 5}, {"reviewed_by_user_id", 0}, {"review_note", "   "}});
    EXPECT_FALSE(blank.reviewedByUserId);
    EXPECT_FALSE(blank.reviewNote);
    EXPECT_EQ(blank.status, QString());
    const GroupNoticeDecisionResult full =
        GroupNoticeDecisionResult::fromJson({{"id", 5},
                                             {"user_id", "8"},
                                             {"status", "approved"},
                                             {"version", 3},
                                             {"reviewed_at", "2026-03-02T10:00:00+08:00"},
                                             {"reviewed_by_user_id", "42"},
                                             {"review_note", " 欢迎 "}});
    EXPECT_EQ(full.reviewedByUserId, 42);
    EXPECT_EQ(full.reviewNote, QStringLiteral("欢迎"));
    EXPECT_EQ(full.userId, 8);
    ASSERT_TRUE(full.reviewedAt);
}

TEST(GroupNoticeRecordsTest, ApplyingADecisionChangesOnlyStatusAndTime)
{
    // The nickname and message are filled in so that losing them while applying the decision would
    // show up in the final comparison.
    const ManagedGroupApplicationNotice pending =
        ManagedGroupApplicationNotice::fromJson({{"id", 5},
                                                 {"chat_group_id", 7},
                                                 {"user_id", 8},
                                                 {"nickname", "阿青"},
                                                 {"application_message", "想加入"},
                                                 {"occurred_at", "2026-03-01T08:00:00Z"}});
    const GroupNoticeDecisionResult result =
        GroupNoticeDecisionResult::fromJson({{"id", 5},
                                             {"user_id", 8},
                                             {"status", "approved"},
                                             {"reviewed_at", "2026-03-02T09:00:00Z"}});
    // applyDecision returns a new notice and leaves pending as it was. The status comes from the
    // result, and occurredAt moves from 1 March 08:00 to the review time, 2 March 09:00.
    const ManagedGroupApplicationNotice decided = pending.applyDecision(result);
    EXPECT_FALSE(decided.isPending());
    EXPECT_EQ(decided.status, QStringLiteral("approved"));
    EXPECT_EQ(decided.occurredAt, result.reviewedAt);
    // Copying the original and replacing just these two fields lets a single equality check cover
    // the fields that must stay unchanged.
    ManagedGroupApplicationNotice expected = pending;
    expected.status = decided.status;
    expected.occurredAt = decided.occurredAt;
    EXPECT_EQ(decided, expected);
}

} // namespace
