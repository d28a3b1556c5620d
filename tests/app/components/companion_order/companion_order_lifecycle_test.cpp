#include "app/components/companion_order/companion_booking_action.h"
#include "app/components/companion_order/companion_order_lifecycle.h"
#include "companion_booking_fixture.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

using test::companionBooking;

const QDateTime kNow = QDateTime::fromString("2026-12-16T07:30:00Z", Qt::ISODate);

QStringList texts(const CompanionLifecycleView &view)
{
    QStringList out;
    for (const auto &line : view.lines)
        out << line.text;
    return out;
}

TEST(CompanionOrderLifecycleTest, TitleAndStepFollowTheStatusGroup)
{
    struct Case
    {
        const char *status;
        QString title;
        int step;
        bool steps;
    };
    const Case cases[]{
        {"MATCHING", "预约进度", 0, true},
        {"CANDIDATE_HELD", "预约进度", 1, true},
        {"AWAITING_PAYMENT", "预约进度", 1, true},
        {"BOOKED", "履约进度", 2, true},
        {"AWAITING_COMPLETION", "履约进度", 2, true},
        {"PAYMENT_PENDING", "履约进度", -1, true},
        {"COMPLETED", "订单结果", -1, false},
        {"CLOSED", "订单结果", -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        const auto view = companionLifecycleView(companionBooking({{"status", c.status}}), kNow);
        EXPECT_EQ(view.title, c.title);
        EXPECT_EQ(view.currentStep, c.step);
        EXPECT_EQ(!view.steps.isEmpty(), c.steps);
    }
}

TEST(CompanionOrderLifecycleTest, HoldQuoteAndOutcomeLines)
{
    // A hold still running, a quote the buyer sees.
    auto view =
        companionLifecycleView(companionBooking({{"status", "CANDIDATE_HELD"},
                                                 {"hold_expires_at", "2026-12-16T07:45:00Z"},
                                                 {"quote_expires_at", "2026-12-16T08:00:00Z"}}),
                               kNow);
    EXPECT_EQ(texts(view), (QStringList{"报价有效至 2026-12-16 16:00（北京时间）",
                                        "人员保留至 2026-12-16 15:45（北京时间）"}));

    // The hold ran out by the clock, although the service has not said so yet;
    // the service person sees no quote.
    view = companionLifecycleView(companionBooking({{"status", "CANDIDATE_HELD"},
                                                    {"viewer_role", "provider"},
                                                    {"hold_expires_at", "2026-12-16T07:00:00Z"},
                                                    {"quote_expires_at", "2026-12-16T08:00:00Z"}}),
                                  kNow);
    EXPECT_EQ(texts(view), QStringList{"人员保留时间已到，请刷新订单状态"});

    // An expired quote with a requote on offer.
    view = companionLifecycleView(
        companionBooking({{"quote_expired", true}, {"allowed_actions", {"requote"}}}), kNow);
    EXPECT_TRUE(
        texts(view).contains("原报价已过期。请重新核算并确认当前费用，确认后将重新匹配服务人员。"));

    // A cancelled order with nothing else to say names its state; the buyer's
    // own reason replaces that line.
    view = companionLifecycleView(companionBooking({{"status", "CANCELLED"}}), kNow);
    EXPECT_EQ(texts(view), QStringList{"订单状态：订单已取消"});
    view = companionLifecycleView(
        companionBooking({{"status", "CANCELLED"}, {"cancellation_reason", "行程有变"}}), kNow);
    EXPECT_EQ(texts(view), QStringList{"取消原因：行程有变"});
    view = companionLifecycleView(companionBooking({{"status", "CANCELLED"},
                                                    {"viewer_role", "provider"},
                                                    {"cancellation_reason", "行程有变"}}),
                                  kNow);
    EXPECT_EQ(texts(view), QStringList{"订单状态：订单已取消"});
}

TEST(CompanionOrderLifecycleTest, DisputeAndForeignWorkflowNotes)
{
    auto view = companionLifecycleView(
        companionBooking({{"status", "COMPLETED"},
                          {"completed_at", "2026-12-15T10:00:00Z"},
                          {"disputes", {{{"id", "d1"}, {"status", "review_pending"}}}}}),
        kNow);
    ASSERT_EQ(view.lines.size(), 2);
    EXPECT_EQ(view.lines[0].text, "完成时间 2026-12-15 18:00（北京时间）");
    EXPECT_TRUE(view.lines[1].flagged);

    view = companionLifecycleView(
        companionBooking({{"workflow", "group_tour_v2"}, {"allowed_actions", {"cancel"}}}), kNow);
    EXPECT_EQ(texts(view).last(), "当前版本暂不支持此类订单的操作，可保留查看记录或联系平台。");
}

TEST(CompanionOrderLifecycleTest, ActionFactsTellTheDisputeFlagFromOpenCases)
{
    const auto flagged = companionActionFacts(
        companionBooking({{"has_open_dispute", true}, {"allowed_actions", {"cancel", "dispute"}}}));
    EXPECT_TRUE(flagged.hasOpenDispute);
    EXPECT_FALSE(flagged.anyDisputeOpen);
    const auto open = companionActionFacts(
        companionBooking({{"disputes", {{{"id", "d1"}, {"status", "open"}}}}}));
    EXPECT_TRUE(open.hasOpenDispute);
    EXPECT_TRUE(open.anyDisputeOpen);
    const auto reviewed =
        companionActionFacts(companionBooking({{"review", {{"id", "r1"}, {"rating", 5}}}}));
    EXPECT_TRUE(reviewed.reviewed);
}

} // namespace
} // namespace orvat
