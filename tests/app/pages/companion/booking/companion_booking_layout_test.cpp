/*
 * Checks the plain functions behind one booking's page, with no widget or server involved. Each
 * case patches a few JSON fields over the fixture's booking, then asks which sections, cost rows
 * or cancellation mode follow from its status, viewer role and allowed actions. Cases that belong
 * together differ in one or two fields, so a failure points at the rule that moved. Only the
 * payment checks keep state between calls: an attempt stays due until it is marked as sent.
 */
#include "app/pages/companion/booking/companion_booking_layout.h"
#include "app/pages/companion/booking/companion_cancellation_section.h"
#include "app/pages/companion/booking/companion_payment_checks.h"
#include "tests/app/components/companion_order/companion_booking_fixture.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

using S = CompanionBookingSection;
using test::companionBooking;

// Tests membership only; the order of the sections is pinned just once, by the full list compared
// in the MATCHING case.
bool has(const CompanionBooking &booking, S section)
{
    return companionBookingSections(booking).contains(section);
}

// Given to the held, provider and delegate bookings alike, so a card missing there comes from the
// status or the viewer and not from an absent profile.
const Json kProfile = {{"avatar_url", ""}, {"introduction", "熟悉园区"}};

TEST(CompanionBookingLayoutTest, SectionsFollowStatusAndViewer)
{
    // MATCHING: no cost panel at all, no provider yet; always status, summary,
    // progress, rules and help, in that order.
    const auto matching = companionBookingSections(companionBooking());
    // Comparing the whole list also catches an extra section, which the single lookups below would
    // let through.
    EXPECT_EQ(matching,
              (QList<S>{S::Status, S::Summary, S::Lifecycle, S::Cancellation, S::Rules, S::Help}));

    // The buyer sees who claimed before deciding, and the costs before service.
    const auto held =
        companionBooking({{"status", "CANDIDATE_HELD"}, {"provider_profile", kProfile}});
    // The same profile lands in one of two sections: a person who is only held is a candidate, so
    // the ordinary provider card must stay away.
    EXPECT_TRUE(has(held, S::CandidateProvider));
    EXPECT_FALSE(has(held, S::Provider));
    EXPECT_TRUE(has(held, S::CostBeforeService));
    EXPECT_FALSE(has(held, S::CostAfterService));

    // The service person never sees their own card; the on-site contact no costs.
    const auto providerView = companionBooking(
        {{"status", "BOOKED"}, {"viewer_role", "provider"}, {"provider_profile", kProfile}});
    EXPECT_FALSE(has(providerView, S::Provider));
    EXPECT_TRUE(has(providerView, S::CostAfterService));
    const auto delegateView = companionBooking({{"status", "AWAITING_PAYMENT"},
                                                {"viewer_role", "delegate"},
                                                {"provider_profile", kProfile}});
    EXPECT_FALSE(has(delegateView, S::CostBeforeService));
    EXPECT_TRUE(has(delegateView, S::Provider));
    EXPECT_FALSE(has(delegateView, S::Cancellation));

    // Contact shows with messages, or in service with a contact known.
    EXPECT_TRUE(has(companionBooking({{"allowed_actions", {"messages"}}}), S::Contact));
    EXPECT_TRUE(
        has(companionBooking({{"status", "IN_SERVICE"}, {"contact_phone", "138"}}), S::Contact));
    // Same phone as the case above with only the status changed, so a known number by itself does
    // not open the contact section.
    EXPECT_FALSE(
        has(companionBooking({{"status", "MATCHING"}, {"contact_phone", "138"}}), S::Contact));

    // A direct demand has no negotiated cancellation.
    EXPECT_FALSE(has(companionBooking({{"source_kind", "direct_demand_v1"}}), S::Cancellation));

    // Records are the buyer's; changes show with either action.
    const Json payments = {{{"id", "pa1"}, {"status", "PENDING"}, {"amount_minor", 100}}};
    EXPECT_TRUE(has(companionBooking({{"payment_attempts", payments}}), S::Payments));
    // Only the viewer role differs from the line above; the attempts are still in the data, so it
    // is the role that hides them.
    EXPECT_FALSE(
        has(companionBooking({{"payment_attempts", payments}, {"viewer_role", "provider"}}),
            S::Payments));
    EXPECT_TRUE(has(companionBooking({{"allowed_actions", {"view_changes"}}}), S::Changes));
    EXPECT_TRUE(has(companionBooking({{"allowed_actions", {"replacements"}}}), S::Replacements));
    EXPECT_FALSE(
        has(companionBooking({{"allowed_actions", {"replacements"}}, {"viewer_role", "delegate"}}),
            S::Replacements));
}

TEST(CompanionBookingLayoutTest, ActionPanelOnlyWithFurtherActions)
{
    // The bar carries accept and "换一位": nothing is left for the panel.
    EXPECT_FALSE(has(
        companionBooking({{"status", "CANDIDATE_HELD"}, {"allowed_actions", {"accept", "reject"}}}),
        S::Actions));
    // One action more than above: "cancel" has no place in the bar, and that remainder is what
    // brings the panel up.
    EXPECT_TRUE(has(companionBooking({{"status", "CANDIDATE_HELD"},
                                      {"allowed_actions", {"accept", "reject", "cancel"}}}),
                    S::Actions));
}

TEST(CompanionBookingLayoutTest, CostRowsForEachViewer)
{
    using Rows = QList<CompanionCostRow>;
    // The service person gets the agreed pay as a single label with an empty value, and none of
    // the buyer's prices.
    EXPECT_EQ(companionCostRows(companionBooking({{"viewer_role", "provider"}})),
              (Rows{{"约定服务报酬 ¥480.00", ""}}));
    // Amounts are in hundredths: the fixture's 60000 less the 55000 payable gives the 5000 shown
    // as -¥50.00. The third field is set on the total row only. Before service no paid row
    // appears, although paid_minor is given.
    EXPECT_EQ(companionCostRows(companionBooking(
                  {{"status", "AWAITING_PAYMENT"}, {"payable_minor", 55000}, {"paid_minor", 0}})),
              (Rows{{"服务费用", "¥600.00"},
                    {"优惠抵扣", "-¥50.00"},
                    {"订单应付合计", "¥550.00", true}}));
    // The refund is split in two: 30000 done and 30000 pending make up the 60000 paid, and each
    // part has its own row. No discount row appears, as nothing lowers the payable amount here.
    EXPECT_EQ(companionCostRows(companionBooking({{"status", "CANCELLED"},
                                                  {"paid_minor", 60000},
                                                  {"refunded_minor", 30000},
                                                  {"pending_refund_minor", 30000}})),
              (Rows{{"服务费用", "¥600.00"},
                    {"订单约定金额", "¥600.00", true},
                    {"累计支付", "¥600.00"},
                    {"已退金额", "¥300.00"},
                    {"退款处理中", "¥300.00"}}));
    // Paid nothing after service started still says so.
    EXPECT_EQ(companionCostRows(companionBooking({{"status", "BOOKED"}, {"paid_minor", 0}})).last(),
              (CompanionCostRow{"累计支付", "¥0.00"}));
}

TEST(CompanionCancellationTest, StatusTextsAndModes)
{
    // The wording depends on both statuses: a rejection says that service goes on only while the
    // booking is in service. A request status the function doesn't know, such as "archived", falls
    // back to asking for a refresh.
    EXPECT_EQ(companionCancellationStatusText("rejected", "IN_SERVICE"),
              "接单人员未同意取消，服务继续");
    EXPECT_EQ(companionCancellationStatusText("rejected", "AWAITING_COMPLETION"),
              "本次取消申请未获同意");
    EXPECT_EQ(companionCancellationStatusText("pending", "IN_SERVICE"),
              "等待接单人员处理，服务继续");
    EXPECT_EQ(companionCancellationStatusText("archived", "IN_SERVICE"),
              "取消申请状态待确认，请刷新查看");

    // Only the booking id and the status vary. Requests for "7" count as the fixture booking's
    // own, while "8" stands for some other booking.
    auto request = [](const char *bookingId, const char *status) {
        return CompanionCancellationRequest::fromJson(
            {{"id", "c1"}, {"booking_id", bookingId}, {"status", status}, {"version", 1}});
    };
    const auto buyerBooked = companionBooking({{"status", "BOOKED"}});
    EXPECT_EQ(companionCancellationMode(buyerBooked, {}), CompanionCancellationMode::Hidden);
    const auto buyerInService = companionBooking({{"status", "IN_SERVICE"}});
    EXPECT_EQ(companionCancellationMode(buyerInService, {}), CompanionCancellationMode::Shown);
    EXPECT_TRUE(companionCancellationCanFile(buyerInService, {}));
    // A pending request blocks a second one; once rejected, as on the next line, the buyer may
    // file again.
    EXPECT_FALSE(companionCancellationCanFile(buyerInService, {request("7", "pending")}));
    EXPECT_TRUE(companionCancellationCanFile(buyerInService, {request("7", "rejected")}));
    // A request that belongs to another booking turns the mode to Foreign, rather than being shown
    // as this booking's history.
    EXPECT_EQ(companionCancellationMode(buyerInService, {request("8", "rejected")}),
              CompanionCancellationMode::Foreign);
    const auto providerInService =
        companionBooking({{"status", "IN_SERVICE"}, {"viewer_role", "provider"}});
    // The service person can never start a request here, yet still gets the section when one is
    // waiting for an answer.
    EXPECT_FALSE(companionCancellationCanFile(providerInService, {}));
    EXPECT_EQ(companionCancellationMode(providerInService, {request("7", "pending")}),
              CompanionCancellationMode::Shown);
}

TEST(CompanionPaymentChecksTest, EachOpenAttemptOnceAndOnlyWhenSent)
{
    // One attempt per status. Only the succeeded pa2 is settled and drops out; the other three are
    // due in their listed order.
    const Json attempts = {{{"id", "pa1"}, {"status", "PENDING"}},
                           {{"id", "pa2"}, {"status", "SUCCEEDED"}},
                           {{"id", "pa3"}, {"status", "CREATED"}},
                           {{"id", "pa4"}, {"status", "UNKNOWN"}}};
    const auto booking = companionBooking({{"payment_attempts", attempts}});
    // One object serves all the steps below, because the marks of what was sent live in it.
    CompanionPaymentChecks checks;
    EXPECT_EQ(checks.due(booking), (QStringList{"pa1", "pa3", "pa4"}));
    // Only what was sent leaves the list; the rest stays for the next value.
    checks.markSent("pa1");
    EXPECT_EQ(checks.due(booking), (QStringList{"pa3", "pa4"}));
    checks.markSent("pa3");
    checks.markSent("pa4");
    EXPECT_TRUE(checks.due(booking).isEmpty());

    // Neither the service person's view nor another workflow is checked.
    EXPECT_TRUE(
        CompanionPaymentChecks()
            .due(companionBooking({{"payment_attempts", attempts}, {"viewer_role", "provider"}}))
            .isEmpty());
    // A fresh object has no marks, so the empty result can only come from the workflow.
    EXPECT_TRUE(
        CompanionPaymentChecks()
            .due(companionBooking({{"payment_attempts", attempts}, {"workflow", "group_tour_v2"}}))
            .isEmpty());
}

} // namespace
} // namespace orvat
