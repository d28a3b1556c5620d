// The payment, refund and dispute pages against a loopback service: what
// each record shows, the records that must not show (another order's, a
// negative amount, a viewer who is neither buyer nor reporter), how failures
// read, and the buyer's payment check, once at a time and for one account.
#include "app/api/companion/companion_providers.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/companion/companion_async_view.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion_sections/companion_record_field.h"
#include "app/pages/companion/records/companion_record_detail_page.h"
#include "app/session/session_store.h"
#include "framework/routing/navigator_stack.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/components/companion_order/companion_booking_fixture.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;

// The service's paths for order 7 and its records. kPayment and kPaymentQuery differ by "/detail"
// alone: the first reads the stored payment, the second asks for the channel's result. Tests count
// them separately to tell a plain reload from a payment check.
const QString kBooking = QStringLiteral("/api/v2/companion/bookings/7");
const QString kPayment = QStringLiteral("/api/v1/companion/payment-attempts/pa1/detail");
const QString kPaymentQuery = QStringLiteral("/api/v1/companion/payment-attempts/pa1");
const QString kRefund = QStringLiteral("/api/v1/companion/refunds/rf1");
const QString kDispute = QStringLiteral("/api/v1/companion/disputes/dp1");

// The answers of the loopback service as plain JSON. The handlers look at these fields when a
// request arrives, so a test can change one after the page has opened and the next read will see
// it.
struct RecordWorld
{
    json booking = test::companionBookingJson({{"status", "AWAITING_PAYMENT"}});
    // A payment still open for order 7. Amounts are in hundredths: 60000 is shown as ¥600.00.
    // There is no paid_at and no change_id, so the page has no payment time to show and names the
    // fee as that of the booking itself.
    json payment = {{"id", "pa1"},
                    {"booking_id", "7"},
                    {"status", "PENDING"},
                    {"channel", "wechat"},
                    {"amount_minor", 60000},
                    {"created_at", "2026-12-16T07:00:00Z"},
                    {"expires_at", "2026-12-16T07:30:00Z"}};
    // The payment_id names the payment above, which lets a test walk from the refund to its
    // original payment within the same world.
    json refund = {{"id", "rf1"},           {"booking_id", "7"},
                   {"status", "SUCCEEDED"}, {"amount_minor", 5000},
                   {"reason", "售后退款"},  {"payment_id", "pa1"},
                   {"channel", "alipay"},   {"created_at", "2026-12-16T07:00:00Z"}};
    // A settled dispute as the buyer sees it. The refund_minor is the amount of the ruling, and
    // three states of it matter to the page: a positive amount, 0 for a ruling without refund, and
    // null where the viewer gets no ruling.
    json dispute = {{"id", "dp1"},
                    {"booking_id", "7"},
                    {"viewer_role", "buyer"},
                    {"status", "resolved"},
                    {"reason", "少服务了一小时"},
                    {"resolution_text", "退还一小时费用"},
                    {"refund_minor", 5000},
                    {"created_at", "2026-12-15T07:00:00Z"}};
    // What the channel query answers (held when set).
    bool holdQuery = false;
};

// Runs the record page in the app's window with real routes for the three kinds and a label in
// place of the order page. The constructor returns once the first read has ended, so a test can
// look at the result at once. The helpers read what is on the page and, apart from page() itself
// and snack(), need a record page to be there.
class RecordScreen : public test::RoutedPageScreen
{
public:
    explicit RecordScreen(const QString &location,
                          const std::function<void(RecordWorld &)> &prepare = {},
                          QSize size = QSize(420, 760))
        : world(std::make_shared<RecordWorld>())
    {
        // Changes are made before the window opens, so that the very first read already gets them.
        if (prepare)
            prepare(*world);
        build(
            {},
            [](ProviderContainer &c) {
                // Makes one route builder per kind. The inner lambda outlives this call, so it
                // copies `kind`; the container is held by reference and has to outlive the routes.
                const auto page = [&c](CompanionRecordKind kind) {
                    return [&c, kind](const RouteState &state) {
                        // Both path parameters are dereferenced without a check. That holds
                        // because each of the three paths using this builder names booking_id and
                        // record_id; a new route must do the same.
                        return new CompanionRecordDetailPage(
                            c, {kind, *state.pathParameter(QStringLiteral("booking_id")),
                                *state.pathParameter(QStringLiteral("record_id"))});
                    };
                };
                return std::vector<RouteEntry>{
                    Route{.path =
                              QStringLiteral("/companion/bookings/:booking_id/payments/:record_id"),
                          .builder = page(CompanionRecordKind::Payment)},
                    Route{.path =
                              QStringLiteral("/companion/bookings/:booking_id/refunds/:record_id"),
                          .builder = page(CompanionRecordKind::Refund)},
                    Route{.path =
                              QStringLiteral("/companion/bookings/:booking_id/disputes/:record_id"),
                          .builder = page(CompanionRecordKind::Dispute)},
                    Route{.path = QStringLiteral("/companion/bookings/:booking_id"),
                          .builder = [](const RouteState &) { return new QLabel("订单"); }},
                };
            },
            size);
        // The handlers hold the world through this pointer and not through the screen, so it stays
        // alive for as long as any of them may still be called.
        std::shared_ptr<RecordWorld> shared = world;
        open(location, [this, shared] {
            server.on("GET", kBooking, [shared](const RecordedRequest &) {
                return FakeReply::envelope(shared->booking);
            });
            server.on("GET", kPayment, [shared](const RecordedRequest &) {
                return FakeReply::envelope(shared->payment);
            });
            server.on("GET", kRefund, [shared](const RecordedRequest &) {
                return FakeReply::envelope(shared->refund);
            });
            server.on("GET", kDispute, [shared](const RecordedRequest &) {
                return FakeReply::envelope(shared->dispute);
            });
            // With holdQuery set the request stays open until the test releases an answer, and the
            // stored payment is left as it was. Otherwise the query itself settles the payment in
            // the world, so the next read of the detail shows SUCCEEDED as well.
            server.on("GET", kPaymentQuery, [shared](const RecordedRequest &) {
                if (shared->holdQuery)
                    return FakeReply::held();
                shared->payment["status"] = "SUCCEEDED";
                shared->payment["paid_at"] = "2026-12-16T07:10:00Z";
                return FakeReply::envelope(shared->payment);
            });
        });
        // The order's label is no record page, so the wait below could not be met there.
        if (location.endsWith(QLatin1String("/companion/bookings/7")))
            return; // the order's stand-in page
        // Waits for the end of loading and not for Data, because many tests expect the read to end
        // in an error.
        waitFor([this] {
            return page() &&
                   page()->recordView()->showing() != CompanionAsyncView::Showing::Loading;
        });
    }

    CompanionRecordDetailPage *page() const
    {
        // The qualified name is needed: this page() hides the base class's template of the same
        // name.
        return test::RoutedPageScreen::page<CompanionRecordDetailPage>();
    }
    CompanionAsyncView::Showing showing() const { return page()->recordView()->showing(); }
    QString errorTitle() const
    {
        // The label is found by its object name. Without an error panel there is no such label and
        // the result is empty, so a comparison with the expected text fails instead of crashing.
        auto *label = page()->findChild<QLabel *>(QStringLiteral("companion-record-error-title"));
        return label ? label->text() : QString();
    }
    QString errorMessage() const
    {
        auto *label = page()->findChild<QLabel *>(QStringLiteral("companion-record-error-message"));
        return label ? label->text() : QString();
    }
    // The value of the shown field labelled `label`, empty when none is.
    QString field(const QString &label) const
    {
        // The content can be null, in which case no field is shown and the answer is empty. An
        // empty result therefore cannot tell a missing field from one with an empty value.
        QWidget *content = page()->recordView()->content();
        if (!content)
            return {};
        for (auto *field : content->findChildren<CompanionRecordField *>())
            if (field->label() == label)
                return field->value();
        return {};
    }
    // Whether a shown label reads `text`.
    bool shows(const QString &text) const
    {
        QWidget *content = page()->recordView()->content();
        if (!content)
            return false;
        // The text must match as a whole. isVisibleTo(page()) asks whether the label or a parent
        // below the page was hidden, so a label that exists but is hidden does not count, whatever
        // the state of the window.
        for (auto *label : content->findChildren<QLabel *>())
            if (label->text() == text && label->isVisibleTo(page()))
                return true;
        return false;
    }
    QString snack() const
    {
        // An empty string means that no snack bar is up, which the account switch test relies on.
        OrvatSnackBar *bar = OrvatSnackBar::current(page());
        return bar ? bar->message() : QString();
    }

    std::shared_ptr<RecordWorld> world;
};

// The app's own routes, as opposed to the service's paths above. All three belong to order 7, and
// the pages check the records against that number.
const QString kPaymentPage = QStringLiteral("/companion/bookings/7/payments/pa1");
const QString kRefundPage = QStringLiteral("/companion/bookings/7/refunds/rf1");
const QString kDisputePage = QStringLiteral("/companion/bookings/7/disputes/dp1");

TEST(CompanionRecordPage, EachKindShowsItsRecordAndTheOrderItBelongsTo)
{
    RecordScreen payment(kPaymentPage);
    ASSERT_EQ(payment.showing(), CompanionAsyncView::Showing::Data);
    auto *scaffold = payment.page()->findChild<CompanionScaffold *>();
    EXPECT_EQ(scaffold->title(), QStringLiteral("付款记录详情"));
    EXPECT_EQ(payment.field(QStringLiteral("付款编号")), QStringLiteral("pa1"));
    EXPECT_EQ(payment.field(QStringLiteral("支付渠道")), QStringLiteral("微信支付"));
    // The payment has no change_id, so it counts as the fee for the booking. The test of a trip
    // change covers the other reading.
    EXPECT_EQ(payment.field(QStringLiteral("费用类型")), QStringLiteral("预约服务费用"));
    EXPECT_EQ(payment.field(QStringLiteral("订单编号")), QStringLiteral("7"));
    EXPECT_TRUE(payment.shows(QStringLiteral("上海迪士尼一日陪玩")));
    EXPECT_TRUE(payment.shows(QStringLiteral("¥600.00")));
    EXPECT_TRUE(payment.shows(
        QStringLiteral("支付渠道结果仍待核验，请勿重复付款。可在下方主动核对结果。")));
    // The check is offered here because the payment is still PENDING and the fixture's order is of
    // a workflow that supports it.
    ASSERT_NE(payment.page()->checkButton(), nullptr);
    EXPECT_EQ(payment.page()->checkButton()->text(), QStringLiteral("核对付款结果"));
    EXPECT_EQ(payment.page()->bottomButton()->text(), QStringLiteral("返回订单"));
    EXPECT_EQ(payment.page()->refreshButton()->accessibleName(), QStringLiteral("刷新记录"));
    EXPECT_TRUE(payment.field(QStringLiteral("支付时间")).isEmpty()) << "shown only when known";
    payment.settle();
    test::saveSnapshots(payment.window(), QStringLiteral("companion_record_payment"));

    RecordScreen refund(kRefundPage);
    ASSERT_EQ(refund.showing(), CompanionAsyncView::Showing::Data);
    EXPECT_EQ(refund.page()->findChild<CompanionScaffold *>()->title(),
              QStringLiteral("退款记录详情"));
    EXPECT_EQ(refund.field(QStringLiteral("原付款编号")), QStringLiteral("pa1"));
    EXPECT_EQ(refund.field(QStringLiteral("原支付渠道")), QStringLiteral("支付宝"));
    EXPECT_EQ(refund.field(QStringLiteral("退款说明")), QStringLiteral("售后退款"));
    EXPECT_TRUE(
        refund.shows(QStringLiteral("支付渠道已确认本笔退款成功，可结合原支付渠道的账单核对。")));
    // A refund is read only; there is no channel check for it even though it went through a
    // channel.
    EXPECT_EQ(refund.page()->checkButton(), nullptr);
    refund.settle();
    test::saveSnapshots(refund.window(), QStringLiteral("companion_record_refund"));
    auto *open =
        refund.page()->findChild<QPushButton *>(QStringLiteral("companion-record-open-payment"));
    ASSERT_NE(open, nullptr);
    open->click();
    // The button must lead to the payment named in the refund's payment_id, under the same order:
    // pa1 of order 7.
    ASSERT_TRUE(refund.waitFor([&] { return refund.router().location() == kPaymentPage; }));

    RecordScreen dispute(kDisputePage);
    ASSERT_EQ(dispute.showing(), CompanionAsyncView::Showing::Data);
    EXPECT_EQ(dispute.page()->findChild<CompanionScaffold *>()->title(),
              QStringLiteral("售后申请详情"));
    EXPECT_EQ(dispute.field(QStringLiteral("售后编号")), QStringLiteral("dp1"));
    // 5000 hundredths make ¥50.00.
    EXPECT_EQ(dispute.field(QStringLiteral("裁定退款金额")), QStringLiteral("¥50.00"));
    EXPECT_TRUE(dispute.shows(QStringLiteral("已处理")));
    EXPECT_TRUE(dispute.shows(QStringLiteral("退还一小时费用")));
    EXPECT_EQ(dispute.page()->findChild<QWidget *>(QStringLiteral("companion-record-booking")),
              nullptr)
        << "a dispute has no order panel";
    // The count shows that the order is not fetched at all, which is more than the missing panel
    // proves: a page could read the order and leave it out.
    EXPECT_EQ(dispute.server.count("GET", kBooking), 0) << "a dispute does not read the order";
    EXPECT_EQ(dispute.page()->bottomButton()->text(), QStringLiteral("返回订单"));
    dispute.settle();
    test::saveSnapshots(dispute.window(), QStringLiteral("companion_record_dispute"));
    dispute.page()->bottomButton()->click();
    ASSERT_TRUE(dispute.waitFor(
        [&] { return dispute.router().location() == QStringLiteral("/companion/bookings/7"); }));
}

TEST(CompanionRecordPage, BackToTheOrderPopsToItOrTakesThisPagesPlace)
{
    // Opened from the order: back to that very page.
    RecordScreen fromOrder(QStringLiteral("/companion/bookings/7"));
    // The stack is now home, order, payment. The order below is what the bottom button has to
    // find.
    fromOrder.router().push(kPaymentPage);
    ASSERT_TRUE(fromOrder.waitFor([&] {
        return fromOrder.page() &&
               fromOrder.page()->recordView()->showing() == CompanionAsyncView::Showing::Data;
    }));
    fromOrder.page()->bottomButton()->click();
    // Three entries go down to two when the page pops. Had it opened the order a second time in
    // its own place, there would still be three, with the order in them twice.
    ASSERT_TRUE(fromOrder.waitFor(
        [&] { return fromOrder.router().rootNavigator()->locations().size() == 2; }));
    EXPECT_EQ(fromOrder.router().rootNavigator()->locations(),
              QStringList({QStringLiteral("/home"), QStringLiteral("/companion/bookings/7")}));

    // Opened from elsewhere (a refund's original payment): the order takes its place.
    RecordScreen fromRefund(kRefundPage);
    // Starts from the refund, so that the entry below the payment is not the order and there is
    // nothing to pop to.
    fromRefund.page()
        ->findChild<QPushButton *>(QStringLiteral("companion-record-open-payment"))
        ->click();
    ASSERT_TRUE(fromRefund.waitFor([&] { return fromRefund.router().location() == kPaymentPage; }));
    // Two record pages are in the stack now, so the search has to start from the top entry. That
    // entry may be the record page itself or a widget around it, hence the cast first and the
    // search inside it second. With no top page the result is null.
    const auto top = [&] {
        QWidget *page = fromRefund.router().rootNavigator()->topPage();
        auto *record = qobject_cast<CompanionRecordDetailPage *>(page);
        return record || !page ? record : page->findChild<CompanionRecordDetailPage *>();
    };
    // The location can change before the new page is on top and loaded. Checking the kind keeps
    // the refund page from being taken for the payment.
    ASSERT_TRUE(fromRefund.waitFor([&] {
        return top() && top()->key().kind == CompanionRecordKind::Payment &&
               top()->recordView()->showing() == CompanionAsyncView::Showing::Data;
    }));
    CompanionRecordDetailPage *payment = top();
    payment->bottomButton()->click();
    ASSERT_TRUE(fromRefund.waitFor(
        [&] { return fromRefund.router().location() == QStringLiteral("/companion/bookings/7"); }));
    // The order stands where the payment stood and the refund is still below it, so back from the
    // order leads to the refund and not to the payment.
    EXPECT_EQ(fromRefund.router().rootNavigator()->locations(),
              QStringList(
                  {QStringLiteral("/home"), kRefundPage, QStringLiteral("/companion/bookings/7")}));
}

TEST(CompanionRecordPage, ARecordThatIsNotThisOrdersOrThisBuyersIsUnavailable)
{
    struct Case
    {
        const char *name;
        QString location;
        std::function<void(RecordWorld &)> prepare;
    };
    // The service answers each of these with success; it is the page that has to refuse them. The
    // ids in the record and in the order are held against the route: booking_id "8" does not fit
    // order 7. Amounts must be present, whole and not negative, so 12.5 and -5 are both refused.
    // The negative ruling comes as a string and the last foreign booking_id as a number, so a
    // wrong value is refused in either JSON type.
    const std::vector<Case> cases{
        {"a refund of another order", kRefundPage,
         [](RecordWorld &w) { w.refund["booking_id"] = "8"; }},
        {"a negative payment", kPaymentPage,
         [](RecordWorld &w) { w.payment["amount_minor"] = -5; }},
        {"a fractional refund", kRefundPage,
         [](RecordWorld &w) { w.refund["amount_minor"] = 12.5; }},
        {"a payment without an amount", kPaymentPage,
         [](RecordWorld &w) { w.payment.erase("amount_minor"); }},
        {"another record's id", kPaymentPage, [](RecordWorld &w) { w.payment["id"] = "pa2"; }},
        {"the service person's order", kPaymentPage,
         [](RecordWorld &w) { w.booking["viewer_role"] = "provider"; }},
        {"another order read for the route", kRefundPage,
         [](RecordWorld &w) { w.booking["id"] = "9"; }},
        {"a dispute seen by the service person", kDisputePage,
         [](RecordWorld &w) { w.dispute["viewer_role"] = "provider"; }},
        {"a dispute with a negative ruling", kDisputePage,
         [](RecordWorld &w) { w.dispute["refund_minor"] = "-1"; }},
        {"a dispute of another order", kDisputePage,
         [](RecordWorld &w) { w.dispute["booking_id"] = 8; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordScreen screen(c.location, c.prepare);
        // The refused record must not be shown in part: the view is in its error state, not in
        // Data with a warning.
        EXPECT_EQ(screen.showing(), CompanionAsyncView::Showing::Error);
        // The same words for every case, so the page does not tell a record of another order from
        // one that does not exist.
        EXPECT_EQ(screen.errorTitle(), QStringLiteral("当前记录不可用"));
        EXPECT_EQ(screen.errorMessage(),
                  QStringLiteral("该记录不存在、已不可访问，或不属于当前订单。请返回订单核对。"));
    }
}

TEST(CompanionRecordPage, FailuresReadAsMissingOrAsTheServicesWords)
{
    struct Case
    {
        FakeReply reply;
        QString title;
        QString message;
    };
    const QString missing = QStringLiteral("记录不存在或无权查看");
    const QString hint = QStringLiteral("请返回记录列表，确认当前账号是否拥有这条记录。");
    // Either the HTTP status or the service's code can mark a record as missing. The third and
    // fourth rows prove the code alone is enough: 40301 arrives with status 400 and 40401 with
    // 409. The last row is another kind of failure and keeps its own title, with the app's text
    // for 50304 instead of the service's "渠道故障".
    const std::vector<Case> cases{
        {FakeReply::envelope(nullptr, 40300, QStringLiteral("无权访问"), 403), missing, hint},
        {FakeReply::envelope(nullptr, 40400, QStringLiteral("不存在"), 404), missing, hint},
        {FakeReply::envelope(nullptr, 40301, QStringLiteral("无权访问"), 400), missing, hint},
        {FakeReply::envelope(nullptr, 40401, QStringLiteral("不存在"), 409), missing, hint},
        {FakeReply::envelope(nullptr, 50304, QStringLiteral("渠道故障"), 503),
         QStringLiteral("暂时无法加载记录"),
         QStringLiteral("支付或提现渠道暂不可用，请查看订单或收入记录核对处理状态。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.status);
        // The same failures are tried on a refund, which is read together with its order, and on a
        // dispute, which is read alone.
        for (const QString &location : {kRefundPage, kDisputePage}) {
            SCOPED_TRACE(location.toStdString());
            // The page first loads well and fails on the reload, so the error also has to take the
            // place of a record already on screen.
            RecordScreen screen(location, [](RecordWorld &) {});
            // The read again, now failing.
            screen.server.on("GET", kRefund, c.reply);
            screen.server.on("GET", kDispute, c.reply);
            screen.page()->reload();
            ASSERT_TRUE(screen.waitFor(
                [&] { return screen.showing() == CompanionAsyncView::Showing::Error; }));
            EXPECT_EQ(screen.errorTitle(), c.title);
            EXPECT_EQ(screen.errorMessage(), c.message);
            // "重新加载" reads again and shows the record once it is back.
            screen.server.on("GET", kRefund, FakeReply::envelope(screen.world->refund));
            // Both paths are restored though the open page reads one of them; this keeps the loop
            // body the same for the two kinds.
            screen.server.on("GET", kDispute, FakeReply::envelope(screen.world->dispute));
            screen.page()->recordView()->retryButton()->click();
            EXPECT_TRUE(screen.waitFor(
                [&] { return screen.showing() == CompanionAsyncView::Showing::Data; }));
        }
    }
}

TEST(CompanionRecordPage, AReportersDisputeHidesTheRulingAndGoesBack)
{
    // A reporter is allowed to see the dispute, unlike the service person in the refused cases,
    // but gets null for the ruling.
    RecordScreen screen(kDisputePage, [](RecordWorld &w) {
        w.dispute["viewer_role"] = "reporter";
        w.dispute["refund_minor"] = nullptr;
    });
    ASSERT_EQ(screen.showing(), CompanionAsyncView::Showing::Data);
    // Both the amount and its whole panel must be gone, while the written resolution stays. A
    // panel left with an empty amount would still tell the reporter that a ruling on money exists.
    EXPECT_TRUE(screen.field(QStringLiteral("裁定退款金额")).isEmpty());
    EXPECT_EQ(screen.page()->findChild<QWidget *>(QStringLiteral("companion-record-ruling")),
              nullptr);
    EXPECT_TRUE(screen.shows(QStringLiteral("退还一小时费用")));
    EXPECT_EQ(screen.page()->bottomButton()->text(), QStringLiteral("返回上一页"));
    EXPECT_EQ(screen.page()->bottomButton()->accessibleName(), QStringLiteral("返回上一页"));
    // For a reporter the button goes back one page, here to /home, and does not lead to the order.
    screen.page()->bottomButton()->click();
    EXPECT_TRUE(
        screen.waitFor([&] { return screen.router().location() == QStringLiteral("/home"); }));

    // The buyer's ruling of nothing says so.
    RecordScreen none(kDisputePage, [](RecordWorld &w) { w.dispute["refund_minor"] = 0; });
    // Zero is a ruling and null is none: with 0 the buyer is told that no refund was arranged,
    // where the reporter above sees nothing.
    EXPECT_TRUE(none.shows(QStringLiteral("本次处理未安排退款。")));
}

TEST(CompanionRecordPage, AnOpenPaymentOfAnotherWorkflowOffersNoCheck)
{
    // The payment is still PENDING, as in the first test. The workflow of the order is all that
    // differs, so it alone takes the check away.
    RecordScreen screen(kPaymentPage,
                        [](RecordWorld &w) { w.booking["workflow"] = "group_tour_v2"; });
    ASSERT_EQ(screen.showing(), CompanionAsyncView::Showing::Data);
    EXPECT_EQ(screen.page()->checkButton(), nullptr);
    EXPECT_TRUE(screen.shows(
        QStringLiteral("支付渠道结果仍待核验，请勿重复付款。请刷新查看平台记录或联系平台核验。")));
    EXPECT_TRUE(screen.shows(
        QStringLiteral("当前版本仅支持查看此类订单的付款记录，暂不支持主动核对付款结果。")));
    // Called directly, as the button is not there to be pressed. The method has to refuse by
    // itself: it counts as a finished check and tells the reason, yet no query goes out.
    screen.page()->queryPayment();
    ASSERT_TRUE(screen.waitFor([&] { return screen.page()->finishedChecks() == 1; }));
    EXPECT_EQ(screen.server.count("GET", kPaymentQuery), 0);
    EXPECT_EQ(screen.snack(), QStringLiteral("当前版本仅支持查看此类订单的付款记录。"));
}

TEST(CompanionRecordPage, ThePaymentCheckRunsOnceAtATimeThenShowsTheSettledRecord)
{
    // Holding the query keeps the check in progress for as long as the test needs to look at the
    // page in that state.
    RecordScreen screen(kPaymentPage, [](RecordWorld &w) { w.holdQuery = true; });
    ASSERT_NE(screen.page()->checkButton(), nullptr);
    screen.page()->checkButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    EXPECT_TRUE(screen.page()->isChecking());
    EXPECT_EQ(screen.page()->checkButton()->accessibleName(), QStringLiteral("正在核对"));
    EXPECT_FALSE(screen.page()->checkButton()->isEnabled());
    // Refreshing is blocked as well while the check runs, so that no other read competes with the
    // one that ends it.
    EXPECT_FALSE(screen.page()->refreshButton()->isEnabled());
    // A second press, and a direct call, while one runs do nothing.
    screen.page()->queryPayment();
    QTest::keyClick(screen.page(), Qt::Key_F5);
    screen.settle();
    EXPECT_EQ(screen.server.count("GET", kPaymentQuery), 1);
    // Taken while the query is held and after the extra attempts, so reads made up to this point
    // are in the number and the difference below is due to the end of the check alone.
    const int reads = screen.server.count("GET", kPayment);

    // A held query does not touch the stored payment, so the test settles it here. It must happen
    // before the release, because the page reads the detail again right after the answer.
    screen.world->payment["status"] = "SUCCEEDED";
    ASSERT_TRUE(screen.server.release(FakeReply::envelope(screen.world->payment)));
    ASSERT_TRUE(screen.waitFor([&] { return screen.page()->finishedChecks() == 1; }));
    EXPECT_EQ(screen.server.count("GET", kPayment), reads + 1) << "read again after the check";
    EXPECT_EQ(screen.snack(), QStringLiteral("已完成付款结果核对，请以最新记录及订单状态为准。"));
    EXPECT_FALSE(screen.page()->isChecking());
    EXPECT_TRUE(screen.page()->refreshButton()->isEnabled());
    // The snack bar tells that the check is over; this waits for the record itself to be drawn
    // with its new status.
    EXPECT_TRUE(screen.waitFor([&] {
        return screen.shows(
            QStringLiteral("本笔付款已由平台核验。订单是否生效及后续退款情况，请返回订单查看。"));
    }));
    EXPECT_EQ(screen.server.count("GET", kPaymentQuery), 1);
}

TEST(CompanionRecordPage, ACheckAnsweredAfterAnAccountSwitchIsDropped)
{
    RecordScreen screen(kPaymentPage, [](RecordWorld &w) { w.holdQuery = true; });
    screen.page()->queryPayment();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    // Signs in as user 43 while the query of the former account is still open. Persist::No keeps
    // the session from being stored.
    screen.container()
        .read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("43"), SessionStore::Persist::No);
    screen.settle();
    // The switch may cause reads of its own, so the count is taken after it has settled. What is
    // compared below is the effect of the late answer alone.
    const int reads = screen.server.count("GET", kPayment);
    screen.server.release(FakeReply::envelope(screen.world->payment));
    // A dropped check is counted as finished too, which gives the test something to wait for when
    // no message and no read will follow.
    ASSERT_TRUE(screen.waitFor([&] { return screen.page()->finishedChecks() == 1; }));
    screen.settle();
    // The answer belongs to the former account, so the new one must not be told of it.
    EXPECT_EQ(screen.snack(), QString());
    EXPECT_EQ(screen.server.count("GET", kPayment), reads) << "nothing read for the old account";
    // Dropping the answer must still end the running state, or the page would refuse further
    // checks.
    EXPECT_FALSE(screen.page()->isChecking());
}

TEST(CompanionRecordPage, ACheckThatFindsTheRecordGoneSaysSo)
{
    RecordScreen screen(kPaymentPage);
    // The page has loaded pa1 as a payment of order 7. Now the service gives it to order 8, and
    // the page does not know yet.
    screen.world->payment["booking_id"] = "8";
    screen.page()->queryPayment();
    ASSERT_TRUE(screen.waitFor([&] { return screen.page()->finishedChecks() == 1; }));
    EXPECT_EQ(screen.snack(), QStringLiteral("当前记录不可用，请返回订单核对。"));
    // The check reads the record again before it asks the channel. As that read no longer fits the
    // order, the query must not be sent.
    EXPECT_EQ(screen.server.count("GET", kPaymentQuery), 0);
    // Besides the message, the outdated record has to leave the screen and give way to the error.
    EXPECT_TRUE(
        screen.waitFor([&] { return screen.errorTitle() == QStringLiteral("当前记录不可用"); }));
}

TEST(CompanionRecordPage, ATripChangePaymentAndTheScaleOfTwo)
{
    RecordScreen screen(
        kPaymentPage,
        [](RecordWorld &w) {
            // A change_id marks the payment as the difference for a changed trip, which alters the
            // fee type and adds the field with the change's number.
            w.payment["change_id"] = "ch9";
            w.payment["status"] = "CLOSED";
        },
        QSize(720, 820));
    EXPECT_EQ(screen.field(QStringLiteral("费用类型")), QStringLiteral("行程变更差额"));
    EXPECT_EQ(screen.field(QStringLiteral("变更编号")), QStringLiteral("ch9"));
    EXPECT_TRUE(screen.shows(
        QStringLiteral("本笔付款已关闭。如仍需预约，请返回订单查看当前可进行的操作。")));
    const QImage one = test::renderWidget(screen.window(), 1);
    const QImage two = test::renderWidget(screen.window(), 2);
    // The same window drawn at scale 2 must have exactly twice the width and height. A picture of
    // 720 by 820 would become 1440 by 1640, so the layout may not reflow or round differently at
    // the higher scale.
    EXPECT_EQ(two.size(), one.size() * 2);
    screen.settle();
    test::saveSnapshots(screen.window(), QStringLiteral("companion_record_change_payment"));
}

} // namespace
} // namespace orvat
