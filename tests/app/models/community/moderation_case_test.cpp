/*
 * Checks what ModerationCase reads from a payload and what it derives from it: whether content was
 * hidden, the status label, and whether the case can be submitted. Payloads go through fromJson
 * first, and the derived answers are then read from the decoded case. These answers depend on
 * combinations of keys, which the tables spell out row by row.
 */
#include "app/models/community/moderation_case.h"

#include <gtest/gtest.h>

using namespace orvat;
using nlohmann::json;

namespace {

TEST(ModerationCaseTest, DecodesEveryFieldWithTheTextFormOfNumbersAndStrictFlags)
{
    // The id comes as text and target_id as a number, and both must end as integers.
    // decision_reason is left out here, so decisionReason has to come from decision_reason_note,
    // while reason_note keeps its own field.
    const ModerationCase full = ModerationCase::fromJson(json{
        {"id", "15"},
        {"target_id", 88},
        {"target_type", "comment"},
        {"status", "rejected"},
        {"title", "标题"},
        {"content_preview", "预览"},
        {"reason_code", "spam"},
        {"reason_note", "刷屏"},
        {"decision_reason_note", "只在另一个键"},
        {"rule_basis", "第三条"},
        {"restored", true},
        {"can_submit", true},
        {"community_id", 4},
        {"created_at", "2024-03-05T08:07:00Z"},
        {"submitted_at", "not a date"},
        {"decided_at", nullptr},
    });
    EXPECT_EQ(full.id, 15);
    EXPECT_EQ(full.targetId, 88);
    EXPECT_EQ(full.targetType, "comment");
    EXPECT_EQ(full.status, "rejected");
    EXPECT_EQ(full.title, "标题");
    EXPECT_EQ(full.contentPreview, "预览");
    EXPECT_EQ(full.reasonCode, "spam");
    EXPECT_EQ(full.reasonNote, "刷屏");
    EXPECT_EQ(full.decisionReason, "只在另一个键") << "the fallback key when the first is absent";
    EXPECT_EQ(full.ruleBasis, "第三条");
    EXPECT_TRUE(full.restored);
    EXPECT_TRUE(full.canSubmitFlag);
    ASSERT_TRUE(full.createdAt.has_value());
    EXPECT_EQ(full.createdAt->toUTC(), QDateTime(QDate(2024, 3, 5), QTime(8, 7), Qt::UTC));
    EXPECT_FALSE(full.submittedAt.has_value()) << "an unparsable date is no date";
    EXPECT_FALSE(full.decidedAt.has_value());

    const ModerationCase empty = ModerationCase::fromJson(json::object());
    // This comparison would pass with any default the type declares, so the line after it pins one
    // of them literally.
    EXPECT_EQ(empty, ModerationCase()) << "every field has its default";
    EXPECT_EQ(empty.targetType, "post");

    // With both keys present, decision_reason wins and the note is ignored.
    const ModerationCase both = ModerationCase::fromJson(
        json{{"decision_reason", "先读这个"}, {"decision_reason_note", "不读"}});
    EXPECT_EQ(both.decisionReason, "先读这个");
}

TEST(ModerationCaseTest, OnlyTheJsonTrueSetsTheFlags)
{
    // The number 1 and the texts "1" and "true" do not count here. The array and null also show
    // that a value of the wrong type reads false instead of throwing.
    const json notTrue[] = {1, "true", "1", json::array(), nullptr};
    for (const json &value : notTrue) {
        SCOPED_TRACE(value.dump());
        const ModerationCase c =
            ModerationCase::fromJson(json{{"restored", value}, {"can_submit", value}});
        EXPECT_FALSE(c.restored);
        EXPECT_FALSE(c.canSubmitFlag);
    }
}

TEST(ModerationCaseTest, StatusLabelsFollowTheStatusAndWhetherTheContentWasHidden)
{
    struct Case
    {
        const char *what;
        json payload;
        // Expected value of decoded.hidden, not an input to the decoder.
        bool hidden;
        const char *label;
    };
    // A rejected case has two labels, chosen by whether the content was hidden. A
    // hold_moderation_id that is present and not null counts, even 0, and so does the
    // submission_action "hide"; "refer" without a hold does not. An unknown or missing status gets
    // the waiting label instead of an error.
    const Case cases[] = {
        {"pending", {{"status", "pending"}}, false, "待社区处理"},
        {"with the platform", {{"status", "platform_pending"}}, false, "平台审核中"},
        {"confirmed", {{"status", "confirmed"}}, false, "平台已确认下架"},
        {"rejected with a hold id of 0: still a hold",
         {{"status", "rejected"}, {"hold_moderation_id", 0}},
         true,
         "平台已撤销隐藏"},
        {"rejected, no hold, referred",
         {{"status", "rejected"}, {"hold_moderation_id", nullptr}, {"submission_action", "refer"}},
         false,
         "平台未确认违规"},
        {"rejected, no hold, hidden by the submission",
         {{"status", "rejected"}, {"submission_action", "hide"}},
         true,
         "平台已撤销隐藏"},
        {"a status this client does not know", {{"status", "appealed"}}, false, "状态待更新"},
        {"no status", json::object(), false, "状态待更新"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ModerationCase decoded = ModerationCase::fromJson(c.payload);
        EXPECT_EQ(decoded.hidden, c.hidden);
        EXPECT_EQ(decoded.statusLabel(), QString::fromUtf8(c.label));
    }
}

TEST(ModerationCaseTest, OnlyAPendingCaseTheServiceAllowsCanBeSubmitted)
{
    struct Case
    {
        json payload;
        bool canSubmit;
    };
    // Submission needs the pending status and the JSON true together. Each refused row breaks just
    // one of the two: the second and third the flag, the last two the status.
    const Case cases[] = {
        {{{"status", "pending"}, {"can_submit", true}}, true},
        {{{"status", "pending"}, {"can_submit", false}}, false},
        {{{"status", "pending"}, {"can_submit", "true"}}, false},
        {{{"status", "platform_pending"}, {"can_submit", true}}, false},
        {{{"status", "rejected"}, {"can_submit", true}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payload.dump());
        EXPECT_EQ(ModerationCase::fromJson(c.payload).canSubmit(), c.canSubmit);
    }
}

} // namespace
