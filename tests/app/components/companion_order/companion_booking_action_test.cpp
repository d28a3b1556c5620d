#include "app/components/companion_order/companion_booking_action.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

using A = CompanionBookingAction;

QStringList names(const QList<A> &actions)
{
    QStringList out;
    for (const auto action : actions)
        out << companionBookingActionName(action);
    return out;
}

struct VisibilityCase
{
    const char *name;
    CompanionActionFacts facts;
    std::optional<A> main;
    QStringList further;
};

TEST(CompanionBookingActionTest, VisibilityFollowsAllowedActionsAndClientRules)
{
    const QList<VisibilityCase> cases{
        {"accept with reject",
         {"CANDIDATE_HELD", {"reject", "accept", "cancel"}},
         A::Accept,
         {"reject", "cancel"}},
        {"unknown names and order of the list are ignored",
         {"AWAITING_PAYMENT", {"teleport", "cancel", "pay", "confirm_zero_payment"}},
         A::Pay,
         {"confirm_zero_payment", "cancel"}},
        {"open dispute flag hides cancel but not dispute",
         {"BOOKED", {"cancel", "dispute", "start_code"}, false, true, false},
         A::StartCode,
         {"dispute"}},
        {"an open dispute in the list hides cancel and dispute",
         {"AWAITING_COMPLETION", {"cancel", "dispute", "confirm_complete"}, false, true, true},
         A::ConfirmComplete,
         {}},
        {"direct demand in service: no change, no cancel",
         {"IN_SERVICE", {"change", "cancel", "end_code"}, true},
         A::EndCode,
         {}},
        {"direct demand booked keeps change and cancel",
         {"BOOKED", {"change", "cancel"}, true},
         std::nullopt,
         {"cancel", "change"}},
        {"scheduled order in service keeps change and cancel",
         {"IN_SERVICE", {"change", "cancel"}},
         std::nullopt,
         {"cancel", "change"}},
        {"reviewed hides review",
         {"COMPLETED", {"review", "dispute"}, false, false, false, true},
         std::nullopt,
         {"dispute"}},
        {"not reviewed: review is the main action",
         {"COMPLETED", {"review", "dispute"}},
         A::Review,
         {"dispute"}},
        {"requote outranks claim",
         {"MATCHING", {"claim", "requote", "revise"}},
         A::Requote,
         {"revise", "claim"}},
        {"nothing allowed", {"MATCHING", {}}, std::nullopt, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto visible = companionVisibleActions(c.facts);
        EXPECT_EQ(visible.main, c.main);
        EXPECT_EQ(names(visible.further), c.further);
    }
}

TEST(CompanionBookingActionTest, BarCarriesRejectBesideAcceptAndPanelDoesNotRepeatIt)
{
    const auto visible =
        companionVisibleActions({"CANDIDATE_HELD", {"accept", "reject", "delegate"}});
    const auto bar = companionActionBar(visible);
    EXPECT_EQ(bar.main, A::Accept);
    EXPECT_TRUE(bar.rejectBeside);

    const auto panel = companionActionPanel(visible, CompanionMainActionPlace::InBar);
    EXPECT_FALSE(panel.main);
    EXPECT_EQ(names(panel.further), QStringList{"delegate"});

    const auto alone = companionActionPanel(visible, CompanionMainActionPlace::InPanel);
    EXPECT_EQ(alone.main, A::Accept);
    EXPECT_EQ(names(alone.further), (QStringList{"delegate", "reject"}));
}

TEST(CompanionBookingActionTest, BarWithoutRejectOrMainAction)
{
    const auto payOnly =
        companionActionBar(companionVisibleActions({"AWAITING_PAYMENT", {"pay", "reject"}}));
    EXPECT_EQ(payOnly.main, A::Pay);
    EXPECT_FALSE(payOnly.rejectBeside);

    const auto furtherOnly = companionVisibleActions({"BOOKED", {"cancel"}});
    EXPECT_FALSE(companionActionBar(furtherOnly).main);
    const auto panel = companionActionPanel(furtherOnly, CompanionMainActionPlace::InBar);
    EXPECT_EQ(names(panel.further), QStringList{"cancel"});
    EXPECT_TRUE(companionActionPanel(companionVisibleActions({"BOOKED", {"pay"}}),
                                     CompanionMainActionPlace::InBar)
                    .isEmpty());
}

TEST(CompanionBookingActionTest, NamesAndLabelsRoundTrip)
{
    for (const auto action : companionBookingActionOrder()) {
        EXPECT_EQ(companionBookingActionFromName(companionBookingActionName(action)), action);
        EXPECT_FALSE(companionBookingActionLabel(action, false).isEmpty());
    }
    EXPECT_EQ(companionBookingActionOrder().size(), 19);
    EXPECT_FALSE(companionBookingActionFromName("Accept"));
    EXPECT_EQ(companionBookingActionLabel(A::Change, true), QStringLiteral("申请改期"));
    EXPECT_EQ(companionBookingActionLabel(A::Change, false), QStringLiteral("申请改期或加时"));
    EXPECT_EQ(companionBookingActionLabel(A::Accept, false), QStringLiteral("确认此人员"));
}

} // namespace
} // namespace orvat
