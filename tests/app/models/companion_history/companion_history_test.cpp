// The service history's records: the segment's own state over its order's,
// the detail's open-appeal rule that decides the appeal button, and the
// label tables with their fallbacks.
#include "app/models/companion/companion_json.h"
#include "app/models/companion_history/companion_history.h"

#include <gtest/gtest.h>
#include <optional>

using namespace orvat;
using nlohmann::json;

namespace {

// Builds a complete history row that decodes as it stands, so a test passes just the keys it is
// about. The order's status is "COMPLETED" in capitals, which keeps it distinct from the segment's
// own "completed".
json row(json extra = json::object())
{
    json r = {{"id", "as-7"},
              {"booking_id", 7},
              {"product_title", "迪士尼乐园一日同游"},
              {"status", "COMPLETED"},
              {"start_at", "2026-12-01T01:00:00Z"},
              {"end_at", "2026-12-01T09:00:00Z"},
              {"provider_income_minor", 54400},
              {"appeals", json::array()},
              {"allowed_actions", {"appeal"}}};
    // update replaces values key by key at the top level, so a passed "appeals" or
    // "allowed_actions" takes the place of the whole base list and is not appended to it.
    r.update(extra);
    return r;
}

// The decoded status comes from segment_status when that holds some text, and from the order's
// status otherwise. An empty string, a null and a missing key all count as not given.
TEST(CompanionHistoryRecord, TheSegmentsOwnStateWinsWhenGiven)
{
    struct Case
    {
        const char *name;
        // The optional tells two inputs apart: nullptr becomes a JSON null stored under the key,
        // while nullopt leaves the key out of the row.
        std::optional<json> segmentStatus; // none: the key is left out
        const char *expected;
    };
    const std::vector<Case> cases{
        {"replaced segment of a completed order", "replaced", "replaced"},
        {"empty segment state", "", "COMPLETED"},
        {"null segment state", nullptr, "COMPLETED"},
        {"no segment state", std::nullopt, "COMPLETED"},
        {"a number is its text", 5, "5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        json r = row();
        if (c.segmentStatus)
            r["segment_status"] = *c.segmentStatus;
        EXPECT_EQ(companionHistoryRecord(r).status, QString::fromUtf8(c.expected));
    }
    const CompanionServiceHistory replaced =
        companionHistoryRecord(row({{"segment_status", "replaced"}}));
    // The label lookup is fed the decoded status, so a replaced segment is named as such even
    // though its order reads COMPLETED. The income of 54400 stays on the row regardless.
    EXPECT_EQ(companionHistoryStatus(replaced.status), QStringLiteral("本段已被替换"));
    EXPECT_EQ(replaced.providerIncomeMinor, 54400);
    EXPECT_EQ(replaced.bookingId, QStringLiteral("7"));
}

// One appeal that lacks an id makes the row decoder throw; the entry is not skipped, and no partly
// read row comes back.
TEST(CompanionHistoryRecord, AnAppealWithoutIdFailsTheWholeRow)
{
    // The extra level of braces makes appeals a list holding one object with a status and a reason
    // but no id.
    json r = row({{"appeals", {{{"status", "open"}, {"reason", "少算了加时"}}}}});
    try {
        companionHistoryRecord(r);
        FAIL() << "decoded";
    } catch (const CompanionFormatException &e) {
        EXPECT_EQ(e.message(), kCompanionMissingId);
    }
}

// The actual start and end are optional instants read apart from each other: an unreadable end
// leaves the start intact and does not fail the record.
TEST(CompanionHistoryDetail, ReadsTheActualTimesAndPlace)
{
    const CompanionHistoryDetail detail =
        CompanionHistoryDetail::fromJson(row({{"segment_status", "completed"},
                                              {"service_started_at", "2026-12-01T01:05:00Z"},
                                              {"service_ended_at", "not a time"},
                                              {"location_name", "上海迪士尼度假区"}}));
    EXPECT_EQ(detail.row.status, QStringLiteral("completed"));
    // This has to be an ASSERT because the next check dereferences the optional.
    ASSERT_TRUE(detail.serviceStartedAt);
    EXPECT_EQ(*detail.serviceStartedAt, QDateTime(QDate(2026, 12, 1), QTime(1, 5), Qt::UTC));
    EXPECT_FALSE(detail.serviceEndedAt) << "a bad instant reads as none";
    EXPECT_EQ(detail.locationName, QStringLiteral("上海迪士尼度假区"));
}

// canAppeal needs two things at once: "appeal" among the allowed actions, and no appeal still
// open. "open" and "review_pending" count as open; "resolved", "closed" and "dismissed" do not.
TEST(CompanionHistoryDetail, AnOpenAppealOrNoPermissionHidesTheAppeal)
{
    struct Case
    {
        const char *name;
        json actions;
        std::vector<const char *> appealStatuses;
        bool open;
        bool canAppeal;
    };
    // The case with "resolved" before "open" shows that the whole list matters: looking at the
    // first appeal alone would report nothing open and offer a second appeal.
    const std::vector<Case> cases{
        {"allowed, none filed", {"appeal"}, {}, false, true},
        {"allowed, one open", {"appeal"}, {"open"}, true, false},
        {"allowed, one in review", {"appeal"}, {"review_pending"}, true, false},
        {"allowed, earlier ones settled",
         {"appeal"},
         {"resolved", "closed", "dismissed"},
         false,
         true},
        {"allowed, an old open one behind a settled",
         {"appeal"},
         {"resolved", "open"},
         true,
         false},
        {"not allowed", json::array(), {}, false, false},
        {"other actions only", {"view"}, {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        json appeals = json::array();
        int n = 0;
        // Each appeal gets a running id, "1", "2" and so on, since an appeal without one would
        // make the decoder throw before the rule is reached.
        for (const char *status : c.appealStatuses)
            appeals.push_back({{"id", std::to_string(++n)}, {"status", status}});
        const CompanionHistoryDetail detail = CompanionHistoryDetail::fromJson(
            row({{"allowed_actions", c.actions}, {"appeals", appeals}}));
        EXPECT_EQ(detail.hasOpenAppeal(), c.open);
        EXPECT_EQ(detail.canAppeal(), c.canAppeal);
    }
}

// Both label functions turn a status into display text and answer an unknown or empty status with
// a general label, so a state added by the service still shows something readable.
TEST(CompanionHistoryLabels, EveryStateHasItsWordsAndUnknownOnesAFallback)
{
    // Matching respects case: "completed" has its own label, while "COMPLETED", which a row takes
    // over from its order when the segment gives no state, lands on the fallback together with
    // "paused".
    const std::vector<std::pair<const char *, const char *>> segments{
        {"held", "候选占位"},
        {"booked", "预约已生效"},
        {"awaiting_payment", "等待用户付款"},
        {"in_service", "服务中"},
        {"awaiting_completion", "服务结束，待确认"},
        {"completed", "服务已完成"},
        {"closed", "订单已关闭"},
        {"replaced", "本段已被替换"},
        {"expired", "占位已过期"},
        {"cancelled", "已取消"},
        {"withdrawn", "已放弃抢占"},
        {"rejected", "用户未选择"},
        {"previous_rejection", "未承接服务"},
        {"COMPLETED", "服务记录"},
        {"", "服务记录"},
        {"paused", "服务记录"},
    };
    for (const auto &[status, label] : segments)
        EXPECT_EQ(companionHistoryStatus(QString::fromUtf8(status)), QString::fromUtf8(label))
            << status;
    // Appeals have a fallback of their own, shown here for "escalated" and for an empty status.
    const std::vector<std::pair<const char *, const char *>> appeals{
        {"open", "待处理"},   {"review_pending", "审核中"}, {"resolved", "已处理"},
        {"closed", "已关闭"}, {"escalated", "处理中"},      {"", "处理中"},
    };
    for (const auto &[status, label] : appeals)
        EXPECT_EQ(companionHistoryAppealStatus(QString::fromUtf8(status)), QString::fromUtf8(label))
            << status;
}

} // namespace
