// The open request and the claim progress against a loopback service: who
// may claim, how a refused claim reads, where a claim leads and what back
// does after it, and the progress of an order in each state.
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion/companion_step_strip.h"
#include "companion_provider_screen.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::ProviderScreen;
using test::ProviderWorld;

// The write endpoints of booking r1. Tests register a reply on each and count the calls under the
// same constant, so a miscounted path cannot pass as "nothing was sent". The reads go elsewhere:
// the request page reads open-requests/r1, the progress page the v2 booking.
const QString kClaim = QStringLiteral("/api/v1/companion/bookings/r1/claim");
const QString kWithdraw = QStringLiteral("/api/v1/companion/bookings/r1/withdraw-claim");

// The workbench with the request page pushed over it.
std::unique_ptr<ProviderScreen>
requestScreen(const std::function<void(ProviderWorld &)> &prepare = {})
{
    // The workbench opens first and must exist before the push, so that the request page has an
    // entry below it. The test of the way back depends on that order.
    auto screen = std::make_unique<ProviderScreen>(QStringLiteral("/companion/provider"), prepare);
    screen->waitFor([&] { return screen->workbench() != nullptr; });
    // The push is spawned, not awaited, because this helper is no coroutine and goes on to wait
    // for the page itself. The router is handed over as a parameter: a coroutine keeps its
    // parameters in its own frame, whereas a capture would live in the temporary lambda and be
    // gone after this statement.
    spawn(
        [](Router *router) -> QCoro::Task<> {
            co_await router->push(QStringLiteral("/companion/requests/r1"));
        }(&screen->router()),
        QStringLiteral("test"));
    // The page is looked up before its view is asked, as the pointer is null until the push has
    // built it. Waiting for Data means the tests start from a request that has been read, not from
    // a loading view.
    screen->waitFor([&] {
        return screen->requestPage() &&
               screen->requestPage()->requestView()->showing() == CompanionAsyncView::Showing::Data;
    });
    return screen;
}

// Opens the progress page straight at its route, with `progress` as the booking the service
// answers. No workbench or request page is opened by the test beforehand.
std::unique_ptr<ProviderScreen> progressScreen(const json &progress)
{
    auto screen =
        std::make_unique<ProviderScreen>(QStringLiteral("/companion/bookings/r1/claim-progress"),
                                         [&progress](ProviderWorld &w) { w.progress = progress; });
    screen->waitFor([&] {
        return screen->progressPage() && screen->progressPage()->bookingView()->showing() ==
                                             CompanionAsyncView::Showing::Data;
    });
    return screen;
}

// The hold time is set for every status on purpose: a test can then show that the line about the
// deadline depends on the status and not on whether the time is present. Without `actions` the
// booking allows nothing.
json providerBooking(const char *status, json actions = json::array())
{
    return test::companionBookingJson({{"id", "r1"},
                                       {"viewer_role", "provider"},
                                       {"status", status},
                                       {"hold_expires_at", "2026-12-16T08:00:00Z"},
                                       {"allowed_actions", actions}});
}

TEST(CompanionRequestPageTest, OnlyAClaimableRequestOffersTheClaim)
{
    struct Case
    {
        json actions;
        QString label;
        bool enabled;
    };
    // The button goes by the presence of "claim" in the list. The third case has a list that is
    // not empty but names another action, so a mere check for an empty list would fail here.
    const Case cases[] = {
        {json::array({"claim"}), "抢占预约", true},
        {json::array(), "当前需求不可接取", false},
        {json::array({"withdraw_claim"}), "当前需求不可接取", false},
    };
    for (const Case &c : cases) {
        auto screen =
            requestScreen([&c](ProviderWorld &w) { w.request["allowed_actions"] = c.actions; });
        QPushButton *claim = screen->requestPage()->claimButton();
        EXPECT_EQ(claim->text(), c.label);
        EXPECT_EQ(claim->isEnabled(), c.enabled);
        // The accessible name has to change along with the visible label, or a screen reader would
        // still announce a claim on a request that cannot be taken.
        EXPECT_EQ(claim->accessibleName(), c.label);
    }
    // The buyer's details are not asked for nor shown before payment.
    auto screen = requestScreen();
    EXPECT_EQ(screen->requestPage()->scaffold()->title(), "预约需求");
    EXPECT_TRUE(screen->showsText("补充需求在预约生效后查看"));
    EXPECT_TRUE(screen->showsText("¥480.00"));
    EXPECT_EQ(screen->requestPage()->refreshButton()->accessibleName(), "刷新需求");
}

TEST(CompanionRequestPageTest, AClaimReplacesThePageSoBackLeadsToTheWorkbench)
{
    auto screen = requestScreen();
    // The reply has to be registered before the click, since the click is what sends the claim.
    screen->server.on("POST", kClaim, FakeReply::envelope(json::object()));
    QPushButton *claim = screen->requestPage()->claimButton();
    // Two clicks without a wait between them stand for a double press. The second comes before the
    // first claim is answered, and the count below allows one POST in total.
    claim->click();
    claim->click();
    ASSERT_TRUE(screen->waitFor(
        [&] { return screen->router().location() == "/companion/bookings/r1/claim-progress"; }));
    EXPECT_EQ(screen->server.count("POST", kClaim), 1);
    const auto sent = screen->server.requestsTo("POST", kClaim).first();
    // The whole body is compared, so a missing version and an additional field would both fail.
    EXPECT_EQ(sent.jsonBody(), (json{{"expected_version", 3}}));
    // The progress page must have taken the place of the request page with the workbench still
    // below. Had it been pushed on top, the pop would lead to /companion/requests/r1 instead.
    ASSERT_TRUE(screen->router().canPop());
    spawn([](Router *router) -> QCoro::Task<> { co_await router->pop(); }(&screen->router()),
          QStringLiteral("test"));
    ASSERT_TRUE(
        screen->waitFor([&] { return screen->router().location() == "/companion/provider"; }));
}

TEST(CompanionRequestPageTest, ARefusedClaimSaysWhyInItsDialogAndNotInTheBanner)
{
    struct Case
    {
        qint64 code;
        int status;
        QString message;
        QString shown;
    };
    // The two codes differ in whose words are shown. For 50304 the service's "支付通道维护中" is replaced
    // by a fixed text of the app; for 40901 the service's message appears unchanged.
    const Case cases[] = {
        {50304, 503, "支付通道维护中",
         "支付或提现渠道暂不可用，请查看订单或收入记录核对处理状态。"},
        {40901, 409, "当前状态不能抢占", "当前状态不能抢占"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        auto screen = requestScreen();
        screen->server.on("POST", kClaim,
                          FakeReply::envelope(nullptr, c.code, c.message, c.status));
        // Opening the page has already read the request, so the count is taken just before the
        // click and the later check asks for more than this number.
        const int reads =
            screen->server.count("GET", QStringLiteral("/api/v1/companion/open-requests/r1"));
        screen->requestPage()->claimButton()->click();
        ASSERT_TRUE(screen->waitFor([&] { return screen->dialogAction("知道了") != nullptr; }));
        EXPECT_TRUE(screen->dialogTexts().contains("无法接单"));
        EXPECT_TRUE(screen->dialogTexts().contains(c.shown))
            << screen->dialogTexts().join('|').toStdString();
        // One failure is reported in one place: the dialog carries the reason, so the banner must
        // stay empty.
        EXPECT_TRUE(screen->requestPage()->scaffold()->errorBannerText().isEmpty());
        EXPECT_EQ(screen->router().location(), "/companion/requests/r1");
        // The request is read again after the claim, whatever came of it.
        EXPECT_TRUE(screen->waitFor([&] {
            return screen->server.count(
                       "GET", QStringLiteral("/api/v1/companion/open-requests/r1")) > reads;
        }));
        // The world's request still lists "claim", so after the dialog is closed and the request
        // read again the button must be usable for another try.
        screen->dialogAction("知道了")->click();
        ASSERT_TRUE(
            screen->waitFor([&] { return screen->requestPage()->claimButton()->isEnabled(); }));
    }
}

TEST(CompanionClaimProgressPageTest, EachStateReadsItsOwnProgress)
{
    struct Case
    {
        const char *status;
        json actions;
        QString headline;
        QString subline;
        int step;
        bool order;
        bool withdraw;
    };
    // Steps count from 0: held is 0, accepted is 1, booked and completed are 2, and a cancelled
    // order falls back to 0. The order button appears from BOOKED on and for CANCELLED.
    // Withdrawing needs both the CANDIDATE_HELD status and the listed action, which is why the
    // first two rows differ in nothing but the action.
    const Case cases[] = {
        {"CANDIDATE_HELD", json::array({"withdraw_claim"}), "已抢占，等待用户确认",
         "当前尚未形成已付款预约", 0, false, true},
        {"CANDIDATE_HELD", json::array(), "已抢占，等待用户确认", "当前尚未形成已付款预约", 0,
         false, false},
        // Withdrawing is over once the buyer accepted, whatever the server lists.
        {"AWAITING_PAYMENT", json::array({"withdraw_claim"}), "用户已确认，等待支付",
         "当前尚未形成已付款预约", 1, false, false},
        {"BOOKED", json::array(), "预约已生效", "请查看订单，按约定时间提供服务", 2, true, false},
        {"COMPLETED", json::array(), "预约已生效", "请查看订单，按约定时间提供服务", 2, true,
         false},
        {"CANCELLED", json::array(), "已取消", "请以最新订单状态为准", 0, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const json booking = providerBooking(c.status, c.actions);
        auto screen = progressScreen(booking);
        CompanionClaimProgressPage *page = screen->progressPage();
        ASSERT_NE(page, nullptr);
        // For a cancelled order the headline is the booking's general status label. This ties the
        // table's text to that label, so the two cannot drift apart.
        if (std::string(c.status) == "CANCELLED") {
            EXPECT_EQ(c.headline, CompanionBooking::fromJson(booking).statusLabel());
        }
        EXPECT_TRUE(screen->showsText(c.headline));
        EXPECT_TRUE(screen->showsText(c.subline));
        ASSERT_NE(page->stepStrip(), nullptr);
        EXPECT_EQ(page->stepStrip()->current(), c.step);
        // A button that does not apply is absent, not disabled: its accessor gives null.
        EXPECT_EQ(page->orderButton() != nullptr, c.order);
        EXPECT_EQ(page->withdrawButton() != nullptr, c.withdraw);
        EXPECT_NE(page->workbenchButton(), nullptr);
        // The deadline is shown in Beijing time, eight hours ahead of UTC, so 08:00Z reads 16:00
        // on the same day. It must be missing for the other statuses although their bookings carry
        // the time too.
        EXPECT_EQ(
            screen->showsText("请等待用户在 2026-12-16 16:00（北京时间） 前确认，超时将释放占位。"),
            std::string(c.status) == "CANDIDATE_HELD");
    }
}

TEST(CompanionClaimProgressPageTest, TheWayBackToTheWorkbenchStartsAFreshStack)
{
    auto screen = progressScreen(providerBooking("BOOKED"));
    screen->progressPage()->workbenchButton()->click();
    ASSERT_TRUE(
        screen->waitFor([&] { return screen->router().location() == "/companion/provider"; }));
    // Reaching the workbench is not enough. With nothing to pop, back cannot return to the
    // progress of a claim that is finished.
    EXPECT_FALSE(screen->router().canPop());

    // The first screen has left the progress page, so the order button is tried on a new one.
    auto other = progressScreen(providerBooking("BOOKED"));
    other->progressPage()->orderButton()->click();
    ASSERT_TRUE(
        other->waitFor([&] { return other->router().location() == "/companion/bookings/r1"; }));
}

TEST(CompanionClaimProgressPageTest, WithdrawingAsksFirstThenReturnsToTheWorkbench)
{
    auto screen =
        progressScreen(providerBooking("CANDIDATE_HELD", json::array({"withdraw_claim"})));
    screen->server.on("POST", kWithdraw, FakeReply::envelope(json::object()));
    // "继续等待" sends nothing.
    screen->progressPage()->withdrawButton()->click();
    ASSERT_TRUE(screen->waitFor([&] { return screen->dialogAction("继续等待") != nullptr; }));
    EXPECT_TRUE(screen->dialogTexts().contains("放弃本次抢占？"));
    screen->dialogAction("继续等待")->click();
    // Settling gives a wrongly sent request the time to arrive; without it the count of 0 could be
    // read too early and prove nothing.
    screen->settle();
    EXPECT_EQ(screen->server.count("POST", kWithdraw), 0);

    // The first dialog was dismissed, so the button has to open the question anew before it can be
    // confirmed.
    screen->progressPage()->withdrawButton()->click();
    ASSERT_TRUE(screen->waitFor([&] { return screen->dialogAction("确认放弃") != nullptr; }));
    screen->dialogAction("确认放弃")->click();
    ASSERT_TRUE(
        screen->waitFor([&] { return screen->router().location() == "/companion/provider"; }));
    EXPECT_EQ(screen->server.requestsTo("POST", kWithdraw).first().jsonBody(),
              (json{{"expected_version", 3}}));
}

TEST(CompanionClaimProgressPageTest, AFailedWithdrawalReadsTheOrderAgain)
{
    auto screen =
        progressScreen(providerBooking("CANDIDATE_HELD", json::array({"withdraw_claim"})));
    screen->server.on("POST", kWithdraw,
                      FakeReply::envelope(nullptr, 40901, QStringLiteral("用户已确认"), 409));
    const int reads = screen->server.count("GET", QStringLiteral("/api/v2/companion/bookings/r1"));
    // The world changes after the page has loaded. The page can therefore learn of
    // AWAITING_PAYMENT by reading again and in no other way.
    screen->world->progress = providerBooking("AWAITING_PAYMENT");
    screen->progressPage()->withdrawButton()->click();
    ASSERT_TRUE(screen->waitFor([&] { return screen->dialogAction("确认放弃") != nullptr; }));
    screen->dialogAction("确认放弃")->click();
    // The count rises when the request reaches the service, before the page has drawn the answer,
    // so the wait also asks for the new headline.
    ASSERT_TRUE(screen->waitFor([&] {
        return screen->server.count("GET", QStringLiteral("/api/v2/companion/bookings/r1")) >
                   reads &&
               screen->showsText("用户已确认，等待支付");
    }));
    EXPECT_EQ(screen->router().location(), "/companion/bookings/r1/claim-progress");
    // The error must outlive the read that follows it. Here it stands in the banner, unlike a
    // refused claim, which has a dialog.
    EXPECT_FALSE(screen->progressPage()->scaffold()->errorBannerText().isEmpty());
    EXPECT_EQ(screen->progressPage()->withdrawButton(), nullptr);
}

TEST(CompanionRequestPagesTest, Snapshots)
{
    {
        // The inner block ends the first screen before the second one is opened.
        auto screen = requestScreen();
        screen->settle();
        test::saveSnapshots(screen->window(), QStringLiteral("companion_request"));
    }
    auto screen =
        progressScreen(providerBooking("CANDIDATE_HELD", json::array({"withdraw_claim"})));
    screen->settle();
    test::saveSnapshots(screen->window(), QStringLiteral("companion_claim_progress"));
}

} // namespace
} // namespace orvat
