// The reservation form against a loopback service on the virtual clock: the
// road from a date, an hour and a minute to a quote and a booking; the quote
// asked once per pause in typing, dropped when the inputs moved on or it has
// no end, asked again when a busy runner turned it away; the revise and
// re-quote uses; products that cannot be booked; failures in a dialog.
#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/pickers/orvat_date_picker.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion_coupon/companion_coupon_picker.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/pages/companion/reserve/companion_reserve_page.h"
#include "app/pages/companion/reserve/companion_reserve_stepper.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/components/companion_order/companion_booking_fixture.h"
#include "tests/app/pages/support/routed_page_screen.h"
#include "tests/support/task_probe.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;

// The handlers are registered under these constants and the tests count requests by the same ones.
// The source booking is read through v2, while the commands on that same booking go to v1.
const QString kProduct = QStringLiteral("/api/v1/companion/products/p1");
const QString kRules = QStringLiteral("/api/v1/companion/demand-options");
const QString kQuotes = QStringLiteral("/api/v1/companion/quotes");
const QString kDemandQuotes = QStringLiteral("/api/v1/companion/demand-quotes");
const QString kBookings = QStringLiteral("/api/v1/companion/bookings");
const QString kSource = QStringLiteral("/api/v2/companion/bookings/7");
const QString kRequote = QStringLiteral("/api/v1/companion/bookings/7/requote");
const QString kRevise = QStringLiteral("/api/v1/companion/bookings/7/revise");

// 10:00 in Beijing.
const QDateTime kNow = QDateTime(QDate(2026, 12, 16), QTime(2, 0), Qt::UTC);

// The tests' expected values follow from these defaults. With 120 minutes of notice at 10:00, the
// first start lies past 12:00. The admission ends at 2027-02-15 00:00 in Beijing, so a start must
// leave 480 minutes before it: 16:00 on the 14th at the latest. The price 60000 is in minor units
// and reads as ¥600.00.
json productJson()
{
    return {{"id", "p1"},
            {"title", "上海迪士尼一日陪玩"},
            {"location_name", "上海迪士尼乐园"},
            {"workflow", "scheduled_service_v1"},
            {"timezone", "Asia/Shanghai"},
            {"duration_minutes", 480},
            {"price_minor", 60000},
            {"max_adults", 4},
            {"max_children", 2},
            {"advance_minutes", 120},
            {"admission_verified_until", "2027-02-14T16:00:00Z"},
            {"description", "全天陪同游园"},
            {"rules", "出行前 24 小时可免费取消"}};
}

// A rule is the product with its own id, title and version. The version matters because the
// offer's quote sends it back: rule r1 with version 3 gives "expected_rule_version":3.
json ruleJson(const char *id, const char *title, qint64 version)
{
    json rule = productJson();
    rule["id"] = id;
    rule["title"] = title;
    rule["version"] = version;
    return rule;
}

// The handlers look into this state at each request, not when they are registered. A test can
// therefore change a field halfway through and the next request is answered from the new value.
struct ReserveWorld
{
    json product = productJson();
    json rules = {
        {"items", json::array({ruleJson("r1", "城市漫步", 3), ruleJson("r2", "博物馆讲解", 5)})}};
    // Only the fields the tests care about are set here; the start, people and version come from
    // the fixture. The tests below read those as 2026-12-20T01:00:00Z, two adults, one child and
    // version 3.
    json source = test::companionBookingJson({{"contact_name", "张三"},
                                              {"contact_phone", "13800000001"},
                                              {"notes", "慢一点"},
                                              {"max_adults", 4},
                                              {"max_children", 2},
                                              {"advance_minutes", 120},
                                              {"location_name", "上海迪士尼乐园"},
                                              {"rules", "出行前 24 小时可免费取消"}});
    // What the quote routes answer; the quote's end is 10 minutes after the
    // virtual clock's now unless `withoutEnd`.
    bool holdQuotes = false;
    bool withoutEnd = false;
    // Goes up with each quote built by quoteJson, so the first is "q1". A request that is held
    // takes no number; the number is taken when the test builds the answer it releases.
    int quoteNumber = 0;
    // The id differs from the source booking's 7 on purpose of the checks: landing on
    // /companion/bookings/9 shows that the page followed the reply and not the booking it started
    // from. It answers both a booking and a re-quote.
    FakeReply booking = FakeReply::envelope(test::companionBookingJson({{"id", "9"}}));
};

class ReserveScreen : public test::RoutedPageScreen
{
public:
    // The order matters: the world is prepared and the clock set before the page is built, the
    // handlers are registered while opening, and the wait comes last. When the constructor
    // returns, the page has left its loading state.
    explicit ReserveScreen(const QString &location,
                           const std::function<void(ReserveWorld &)> &prepare = {},
                           QDateTime now = kNow, QSize size = QSize(420, 900))
        : world(std::make_shared<ReserveWorld>())
    {
        // This runs before the first request, so the page's first read already gets the changed
        // product, rules or source.
        if (prepare)
            prepare(*world);
        // The virtual clock counts microseconds, hence the factor of 1000 on Qt's milliseconds.
        // The notice, the date range and the quote's end are all measured from this moment.
        clock->setWallMicros(now.toMSecsSinceEpoch() * 1000);
        build(
            {},
            [](ProviderContainer &c) {
                // The builder turns the path and query into the page's route. It keeps a reference
                // to the container, which has to live as long as the routes do.
                const auto reserve = [&c](const RouteState &state) {
                    CompanionReserveRoute route;
                    route.productId = *state.pathParameter(QStringLiteral("product_id"));
                    route.requoteBookingId =
                        state.queryParameter(QStringLiteral("requote_booking_id"));
                    // A re-quote wins over a revision, so the two ids are not both set. With
                    // "?booking_id=7" alone only bookingId is 7; with "?requote_booking_id=7" only
                    // requoteBookingId is.
                    if (!route.requoteBookingId)
                        route.bookingId = state.queryParameter(QStringLiteral("booking_id"));
                    return new CompanionReservePage(c, route);
                };
                // The offer form has no product in its path, so the id stays empty and the rule is
                // chosen in the form. No booking to revise is handed over either, just the
                // optional one to re-quote.
                const auto demand = [&c](const RouteState &state) {
                    return new CompanionReservePage(
                        c, {QString(), true, std::nullopt,
                            state.queryParameter(QStringLiteral("requote_booking_id"))});
                };
                // The last two routes are plain labels that show their address. The page needs
                // somewhere to go after a booking, and the tests read the router's location to see
                // where it went.
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/companion/products/:product_id/reserve"),
                          .builder = reserve},
                    Route{.path = QStringLiteral("/companion/demands/new"), .builder = demand},
                    Route{.path = QStringLiteral("/companion/bookings/:booking_id"),
                          .builder = [](const RouteState &s) { return new QLabel(s.uri); }},
                    Route{.path = QStringLiteral("/companion"),
                          .builder = [](const RouteState &s) { return new QLabel(s.uri); }},
                };
            },
            size);
        // The handlers hold their own shared pointers to the world and the clock, so they do not
        // reach through the screen for either. Only the registering lambda itself uses `this`, for
        // the server.
        std::shared_ptr<ReserveWorld> shared = world;
        std::shared_ptr<VirtualClock> virtualClock = clock;
        open(location, [this, shared, virtualClock] {
            server.on("GET", kProduct, [shared](const RecordedRequest &) {
                return FakeReply::envelope(shared->product);
            });
            server.on("GET", kRules, [shared](const RecordedRequest &) {
                return FakeReply::envelope(shared->rules);
            });
            server.on("GET", kSource, [shared](const RecordedRequest &) {
                return FakeReply::envelope(shared->source);
            });
            // Whether to hold is decided when the request arrives. Clearing holdQuotes later lets
            // new requests through but does not answer one that is already held; that needs a
            // release.
            const auto quote = [shared, virtualClock](const RecordedRequest &) {
                if (shared->holdQuotes)
                    return FakeReply::held();
                return FakeReply::envelope(quoteJson(*shared, *virtualClock));
            };
            // Both quote routes share one handler and so one run of quote numbers. Which route the
            // form used shows in the request counts and not in the reply.
            server.on("POST", kQuotes, quote);
            server.on("POST", kDemandQuotes, quote);
            server.on("POST", kBookings,
                      [shared](const RecordedRequest &) { return shared->booking; });
            server.on("POST", kRequote,
                      [shared](const RecordedRequest &) { return shared->booking; });
            // A revision answers with the source booking, id 7, so the page ends up at the booking
            // that was revised.
            server.on("POST", kRevise, [shared](const RecordedRequest &) {
                return FakeReply::envelope(shared->source);
            });
        });
        // The wait ends as soon as the body shows something other than loading, which can also be
        // an empty or failed state. Tests that need the form therefore check form() for null
        // themselves.
        waitFor([this] {
            return page() && page()->bodyView()->showing() != CompanionAsyncView::Showing::Loading;
        });
        settle();
    }

    // Static and public so that a test can also build the answer to a request it has held. Each
    // call takes the next quote number, and the payable sum is 5000 below the total, which the
    // form shows as -¥50.00.
    static json quoteJson(ReserveWorld &world, const Clock &clock)
    {
        json quote = {{"id", "q" + std::to_string(++world.quoteNumber)},
                      {"total_minor", 60000},
                      {"payable_minor", 55000}};
        // The end is counted from the clock at the time of answering. A quote given at 10:00 ends
        // at 10:10, and one released after a hold gets its ten minutes from the release.
        if (!world.withoutEnd)
            quote["expires_at"] = clock.nowUtc().addSecs(600).toString(Qt::ISODate).toStdString();
        return quote;
    }

    CompanionReservePage *page() const
    {
        // The base class has to be named here: this page() hides the base's template of the same
        // name, so a bare page<CompanionReservePage>() would not find it.
        return test::RoutedPageScreen::page<CompanionReservePage>();
    }

    // The rows of the open sheet titled `title`, in order.
    QList<QAbstractButton *> sheetRows(const QString &title) const
    {
        // The sheet is found by the text of its title label, and the rows are then searched under
        // that label's parent, so rows of another sheet are not mixed in.
        for (auto *label : m_windowLabels(QStringLiteral("orvat-choice-sheet-title"))) {
            // A hidden label with the right title is passed over, so a sheet that has closed but
            // still exists does not count as open.
            if (label->text() != title || !label->isVisible())
                continue;
            QList<QAbstractButton *> rows;
            // Rows are looked up by number from 0 and the first missing number ends the list. The
            // count is right only while the sheet numbers its rows without a gap.
            for (int i = 0;; ++i) {
                auto *row = label->parentWidget()->findChild<QAbstractButton *>(
                    QStringLiteral("orvat-choice-%1").arg(i));
                if (!row)
                    break;
                rows << row;
            }
            return rows;
        }
        // No open sheet gives an empty list, which makes choose() return false and sheetLabels()
        // come back empty.
        return {};
    }
    QStringList sheetLabels(const QString &title) const
    {
        QStringList labels;
        for (auto *row : sheetRows(title))
            labels << row->text();
        return labels;
    }
    // Returns whether a row with exactly this text was found, so callers wrap it in ASSERT_TRUE to
    // stop on a missing choice.
    bool choose(const QString &title, const QString &label)
    {
        for (auto *row : sheetRows(title)) {
            if (row->text() == label) {
                row->click();
                // The 300 ms let the sheet finish closing and the next one open. The function
                // returns straight after, because the remaining rows of the list may be gone by
                // then.
                advance(300ms);
                return true;
            }
        }
        return false;
    }
    // A picker that was confirmed may still be among the window's children, so only a visible one
    // counts; null means that none is open.
    OrvatDatePickerDialog *datePicker()
    {
        for (auto *dialog : window().findChildren<OrvatDatePickerDialog *>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }

    static inline const QString hourTitle = QStringLiteral("选择出行小时（北京时间）");
    static inline const QString minuteTitle = QStringLiteral("选择出行时间（北京时间）");

    // Date, hour and minute through the page's own choices.
    void pickStart(QDate date, const QString &hour, const QString &minute)
    {
        // The three steps depend on each other: confirming the date opens the hour sheet, and
        // choosing the hour opens the minute sheet. The assertions need this helper to return
        // void, and a failing one leaves the helper, not the calling test.
        page()->pickDate();
        advance(300ms);
        ASSERT_NE(datePicker(), nullptr);
        datePicker()->setSelectedDate(date);
        datePicker()->confirmButton()->click();
        advance(300ms);
        ASSERT_TRUE(choose(hourTitle, hour)) << hour.toStdString();
        ASSERT_TRUE(choose(minuteTitle, minute)) << minute.toStdString();
    }

    // The field is cleared first because key clicks add to what is there. The text arrives key by
    // key, so the form sees each step in between: "120" passes through empty, "1" and "12".
    void typeOffer(const QString &text)
    {
        QLineEdit *field = page()->offerField();
        field->clear();
        QTest::keyClicks(field, text);
        settle();
    }

    // The body of the latest request to the path, or a null value when there was none, so that a
    // comparison fails instead of reading from an empty list.
    json lastBody(const QString &path) const
    {
        const auto requests = server.requestsTo("POST", path);
        return requests.isEmpty() ? json() : requests.last().jsonBody();
    }
    // The bytes as sent. The order of the keys can only be checked here, since a parsed
    // nlohmann::json object sorts its keys.
    QByteArray lastRawBody(const QString &path) const
    {
        const auto requests = server.requestsTo("POST", path);
        return requests.isEmpty() ? QByteArray() : requests.last().body;
    }

    // Whether a label in the form reads `text`.
    bool shows(const QString &text) const
    {
        // isVisibleTo asks whether the label would show if the page did. Text in a hidden part of
        // the form is left out, and the answer does not depend on the window being on screen.
        for (auto *label : page()->findChildren<QLabel *>())
            if (label->text() == text && label->isVisibleTo(page()))
                return true;
        return false;
    }
    // For text whose end the test does not pin down, such as the notice that starts with the time
    // a quote is good until.
    bool showsPrefix(const QString &prefix) const
    {
        for (auto *label : page()->findChildren<QLabel *>())
            if (label->text().startsWith(prefix) && label->isVisibleTo(page()))
                return true;
        return false;
    }

    // The box is set and not clicked, so a box that is already ticked stays ticked. The phone
    // number has blanks around it to show that the form trims it: the booking's body carries
    // "13800000001".
    void agreeAndFillContact()
    {
        page()->agreementBox()->setChecked(true);
        page()->nameField()->setText(QStringLiteral("张三"));
        page()->phoneField()->setText(QStringLiteral(" 13800000001 "));
        settle();
    }

    // An empty text means that no snack bar is showing, so a comparison with the expected message
    // fails without touching a null pointer.
    QString snack() const
    {
        OrvatSnackBar *bar = OrvatSnackBar::current(page());
        return bar ? bar->message() : QString();
    }

    // The same object that the handlers read; tests change it here after the page is open.
    std::shared_ptr<ReserveWorld> world;

private:
    // window() is not available on a const screen, so the constness is cast away here once and the
    // finders above can stay const.
    QList<QLabel *> m_windowLabels(const QString &name) const
    {
        return const_cast<ReserveScreen *>(this)->window().findChildren<QLabel *>(name);
    }
};

// Tests add a query to this path to reach the revise and re-quote uses. It is also what the router
// must still report after a failed booking.
const QString kReserve = QStringLiteral("/companion/products/p1/reserve");
const QString kOffer = QStringLiteral("/companion/demands/new?legacy_rule=true");

// The whole road in one go: first the empty form, then the picked time, the delayed quote, a
// submit refused for lack of contact, and finally the booking. Each part builds on the state left
// by the one before.
TEST(CompanionReservePage, ADateAnHourAndAMinuteLeadToAQuoteAndABooking)
{
    ReserveScreen screen(kReserve);
    CompanionReservePage *page = screen.page();
    ASSERT_NE(page->form(), nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("填写预约"));
    EXPECT_EQ(page->timeNotice()->text(), QStringLiteral("请选择出行日期与时间，费用将自动核算。"));
    EXPECT_EQ(page->dateRow()->value(), QStringLiteral("请选择日期"));
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("等待费用核算"));
    EXPECT_FALSE(page->submitButton()->isEnabled());
    // Before any quote the bar shows the product's own price, 60000 as ¥600.00, under an
    // "estimated" label. Once the quote is in, both label and amount change to the payable sum.
    EXPECT_EQ(page->barLabel(), QStringLiteral("预计服务费"));
    EXPECT_EQ(page->barAmount(), QStringLiteral("¥600.00"));
    EXPECT_EQ(page->adultsStepper()->decreaseButton()->accessibleName(), QStringLiteral("减少"));
    EXPECT_EQ(page->adultsStepper()->increaseButton()->accessibleName(), QStringLiteral("增加"));
    EXPECT_FALSE(page->adultsStepper()->decreaseButton()->isEnabled()) << "one adult at least";
    EXPECT_EQ(page->adultsStepper()->countLabel()->text(), QStringLiteral("1位"));
    // What assistive technology reads: the steppers' two buttons by their
    // action, the count, the rows by their titles and values.
    for (const auto &[widget, name] : std::vector<std::pair<QWidget *, QString>>{
             {page->adultsStepper()->decreaseButton(), QStringLiteral("减少")},
             {page->adultsStepper()->increaseButton(), QStringLiteral("增加")},
             {page->adultsStepper()->countLabel(), QStringLiteral("成人 1位")},
             {page->dateRow(), QStringLiteral("出行日期")},
             {page->agreementBox(),
              QStringLiteral(
                  "我已成年，已阅读服务及退改规则；如需代订，将另行邀请成年现场联系人接受授权")},
             {page->submitButton(), QStringLiteral("等待费用核算")}}) {
        // The names are read through the accessibility interface and not from the widgets, because
        // a screen reader gets the count as "成人 1位" while the label itself shows just "1位".
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), name);
    }
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(page->adultsStepper()->decreaseButton())
                    ->state()
                    .disabled);

    // 12:01 is the first minute on offer at 10:00. It is Beijing time, so the request below
    // carries 04:01 UTC.
    screen.pickStart(QDate(2026, 12, 16), QStringLiteral("12时"), QStringLiteral("12:01"));
    EXPECT_EQ(page->dateRow()->value(), QStringLiteral("12月16日"));
    EXPECT_EQ(page->timeRow()->value(), QStringLiteral("12:01"));
    EXPECT_FALSE(page->timeNotice()->isVisibleTo(page));
    // The helper has already moved the clock by 300 ms after the last choice, so closing the
    // sheets alone must not bring the request out.
    EXPECT_EQ(screen.server.count("POST", kQuotes), 0) << "the quote waits for a pause";
    screen.advance(CompanionReservePage::quoteDelay);
    // The request is on its way once the delay is over; the service sees it a moment later.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kQuotes) > 0; }));
    // The wait above is satisfied by one request or more; this check is the one that would notice
    // a second.
    ASSERT_EQ(screen.server.count("POST", kQuotes), 1);
    ASSERT_TRUE(screen.waitFor([&] { return page->quote().has_value(); }));
    // The body's keys in the service's order, and the text the signature is.
    EXPECT_EQ(screen.lastRawBody(kQuotes),
              QByteArray(R"({"product_id":"p1","start_at":"2026-12-16T04:01:00Z","adults":1,)"
                         R"("children":0})"));
    // The discount line is the difference between the two sums in the reply: 60000 less 55000 is
    // 5000, shown as -¥50.00.
    EXPECT_TRUE(screen.shows(QStringLiteral("服务原价")));
    EXPECT_TRUE(screen.shows(QStringLiteral("-¥50.00")));
    // The clock started at 10:00 and has moved on by a few steps of well under a minute, so ten
    // minutes later still reads 10:10 at minute precision.
    EXPECT_TRUE(screen.showsPrefix(QStringLiteral("报价有效至 2026-12-16 10:10（北京时间）")));
    EXPECT_EQ(page->barLabel(), QStringLiteral("本次应付"));
    EXPECT_EQ(page->barAmount(), QStringLiteral("¥550.00"));
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("确认费用并发布预约"));
    EXPECT_FALSE(page->submitButton()->isEnabled()) << "the agreement is not ticked";

    // The form validates on submit: nothing is sent without contact.
    page->agreementBox()->click();
    screen.settle();
    ASSERT_TRUE(page->submitButton()->isEnabled());
    page->submitButton()->click();
    screen.settle();
    // A quote and a ticked box enable the button, but the contact is checked on the click. The
    // request count and the two messages together show that the click was handled and refused.
    EXPECT_EQ(screen.server.count("POST", kBookings), 0);
    EXPECT_TRUE(screen.shows(QStringLiteral("请填写联系姓名")));
    EXPECT_TRUE(screen.shows(QStringLiteral("请填写有效手机号")));
    screen.settle();
    test::saveSnapshots(screen.window(), QStringLiteral("companion_reserve_quoted"));

    screen.agreeAndFillContact();
    // The blanks around the note are there to be trimmed; the body below holds the bare text.
    page->notesField()->setPlainText(QStringLiteral("  想看烟花  "));
    page->submitButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kBookings) == 1; }));
    // The quote's id stands for the product, start and people, so the booking does not send them
    // again.
    EXPECT_EQ(screen.lastRawBody(kBookings),
              QByteArray(R"({"quote_id":"q1","contact_name":"张三","contact_phone":"13800000001",)"
                         R"("notes":"想看烟花"})"));
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.router().location() == QStringLiteral("/companion/bookings/9"); }));
}

// Runs the same checks from 10:00:00 and 10:00:30. Adding 120 minutes gives 12:00:00 and 12:00:30,
// and both must lead to 12:01: a start exactly at the end of the notice is not offered, and a part
// of a minute is rounded up.
TEST(CompanionReservePage, TheTimeChoiceStartsAtTheNextWholeMinuteAfterTheNotice)
{
    for (const QDateTime &now : {kNow, kNow.addSecs(30)}) {
        SCOPED_TRACE(now.toString(Qt::ISODate).toStdString());
        ReserveScreen screen(kReserve, {}, now);
        screen.page()->pickDate();
        screen.advance(300ms);
        ASSERT_NE(screen.datePicker(), nullptr);
        EXPECT_EQ(screen.datePicker()->firstDate(), QDate(2026, 12, 16));
        // The admission ends 2027-02-15 00:00 Beijing; eight hours before is the 14th.
        EXPECT_EQ(screen.datePicker()->lastDate(), QDate(2027, 2, 14));
        // No date is set here, so the picker's own first choice is confirmed. The hours that
        // follow show that it was today, as another day would not begin at 12.
        screen.datePicker()->confirmButton()->click();
        screen.advance(300ms);
        const QStringList hours = screen.sheetLabels(ReserveScreen::hourTitle);
        // The hours 12 to 23 make twelve rows. Hour 12 stays in although its first minute is not
        // available.
        ASSERT_EQ(hours.size(), 12);
        EXPECT_EQ(hours.front(), QStringLiteral("12时"));
        EXPECT_EQ(hours.back(), QStringLiteral("23时"));
        ASSERT_TRUE(screen.choose(ReserveScreen::hourTitle, QStringLiteral("12时")));
        const QStringList minutes = screen.sheetLabels(ReserveScreen::minuteTitle);
        // 12:01 to 12:59 make 59 rows; 12:00 is the one left out.
        ASSERT_EQ(minutes.size(), 59);
        EXPECT_EQ(minutes.front(), QStringLiteral("12:01"));
        EXPECT_EQ(minutes.back(), QStringLiteral("12:59"));
    }
}

TEST(CompanionReservePage, ProductsWithoutAWindowCannotBePickedOrQuoted)
{
    // Each case changes one field of a product that is otherwise bookable, so a failure points to
    // that one condition.
    const std::pair<const char *, std::function<void(json &)>> cases[] = {
        {"another time zone", [](json &p) { p["timezone"] = "Asia/Tokyo"; }},
        {"another workflow", [](json &p) { p["workflow"] = "other_workflow_v1"; }},
        {"no admission end", [](json &p) { p.erase("admission_verified_until"); }},
    };
    for (const auto &[name, change] : cases) {
        SCOPED_TRACE(name);
        // The product is changed through the prepare step, since the page reads it while the
        // screen is being built.
        ReserveScreen screen(kReserve, [&](ReserveWorld &w) { change(w.product); });
        CompanionReservePage *page = screen.page();
        ASSERT_NE(page->form(), nullptr);
        EXPECT_EQ(page->timeNotice()->text(),
                  QStringLiteral("当前服务暂无可预约时间，请返回选择其他服务。"));
        EXPECT_FALSE(page->dateRow()->isTappable());
        EXPECT_FALSE(page->timeRow()->isTappable());
        // The rows do not react to a tap, so the page's methods are called directly. This shows
        // that they refuse by themselves and do not lean on the disabled rows.
        page->pickDate();
        page->pickTime();
        screen.advance(1s);
        EXPECT_EQ(screen.datePicker(), nullptr);
        EXPECT_EQ(screen.server.count("POST", kQuotes), 0);
        EXPECT_FALSE(page->submitButton()->isEnabled());
    }
}

// In this form the buyer names the price, so a time alone is not enough for a quote. The test
// first shows that, then types an offer in steps, and last replaces it with one that cannot be
// read.
TEST(CompanionReservePage, TypingAnOfferWithinTheDelaySendsOneQuote)
{
    ReserveScreen screen(kOffer);
    CompanionReservePage *page = screen.page();
    ASSERT_NE(page->form(), nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("发布服务需求"));
    // Nobody has chosen a rule yet, so this also shows that the first one in the list is taken at
    // the start.
    EXPECT_EQ(page->ruleRow()->subtitle(), QStringLiteral("城市漫步 · 上海迪士尼乐园 · 480分钟"));
    EXPECT_EQ(page->barAmount(), QStringLiteral("待报价"));
    EXPECT_EQ(page->couponRow(), nullptr) << "the buyer-offer form has no coupon";

    screen.pickStart(QDate(2026, 12, 17), QStringLiteral("09时"), QStringLiteral("09:30"));
    screen.advance(1s);
    EXPECT_EQ(screen.server.count("POST", kDemandQuotes), 0) << "no offer, no quote";

    for (const char *text : {"1", "12", "120", "120.5"}) {
        // Each text comes 100 ms after the last and starts the delay anew. Without that, one of
        // the half-typed offers would be quoted, for example 1 or 12 yuan.
        screen.typeOffer(QString::fromLatin1(text));
        screen.advance(100ms);
    }
    EXPECT_EQ(screen.server.count("POST", kDemandQuotes), 0);
    screen.advance(CompanionReservePage::quoteDelay);
    // The request is on its way once the delay is over; the service sees it a moment later.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kDemandQuotes) > 0; }));
    ASSERT_EQ(screen.server.count("POST", kDemandQuotes), 1);
    // The offer "120.5" becomes 12050 in minor units, and 09:30 in Beijing becomes 01:30 UTC. The
    // version 3 is that of rule r1.
    EXPECT_EQ(screen.lastRawBody(kDemandQuotes),
              QByteArray(R"({"pricing_rule_id":"r1","expected_rule_version":3,)"
                         R"("offered_price_minor":12050,"start_at":"2026-12-17T01:30:00Z",)"
                         R"("adults":1,"children":0})"));
    ASSERT_TRUE(screen.waitFor([&] { return page->quote().has_value(); }));
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("确认报价并发布需求"));

    // An offer that does not parse asks nothing and drops the quote.
    screen.typeOffer(QStringLiteral("01"));
    screen.advance(1s);
    // Still the one request from before. The old quote has to go as well, or the button would
    // confirm a price that is no longer in the field.
    EXPECT_EQ(screen.server.count("POST", kDemandQuotes), 1);
    EXPECT_FALSE(page->quote().has_value());
    EXPECT_EQ(page->barAmount(), QStringLiteral("待报价"));
    screen.settle();
    test::saveSnapshots(screen.window(), QStringLiteral("companion_reserve_offer"));
}

// The start and the people belong to the chosen rule, so taking another one must clear both and
// not carry them over.
TEST(CompanionReservePage, ChoosingAnotherRuleStartsTheFormAgain)
{
    ReserveScreen screen(kOffer);
    CompanionReservePage *page = screen.page();
    screen.pickStart(QDate(2026, 12, 17), QStringLiteral("09时"), QStringLiteral("09:30"));
    // Raises the count to two, so that the one adult found at the end is a real reset and not just
    // the untouched default.
    page->adultsStepper()->increaseButton()->click();
    screen.settle();
    page->pickRule();
    screen.advance(300ms);
    // Both rules share the product's place, length and price, so the title is the only part that
    // differs and the test has to choose by the full text.
    EXPECT_EQ(screen.sheetLabels(QStringLiteral("选择服务与时长")),
              QStringList({QStringLiteral("城市漫步 · 上海迪士尼乐园 · 480分钟 · 参考¥600.00"),
                           QStringLiteral("博物馆讲解 · 上海迪士尼乐园 · 480分钟 · 参考¥600.00")}));
    ASSERT_TRUE(
        screen.choose(QStringLiteral("选择服务与时长"),
                      QStringLiteral("博物馆讲解 · 上海迪士尼乐园 · 480分钟 · 参考¥600.00")));
    EXPECT_EQ(page->selectedProduct()->id, QStringLiteral("r2"));
    EXPECT_FALSE(page->startAt().has_value());
    EXPECT_EQ(page->adultsStepper()->value(), 1);
}

// A quote is only good for the inputs it was asked with. The first request is held, the count
// changes behind it, and the late answer must then be thrown away without being reported as a
// failure.
TEST(CompanionReservePage, AReplyForPeopleNoLongerChosenIsDropped)
{
    ReserveScreen screen(kReserve, [](ReserveWorld &w) { w.holdQuotes = true; });
    CompanionReservePage *page = screen.page();
    screen.pickStart(QDate(2026, 12, 16), QStringLiteral("12时"), QStringLiteral("12:01"));
    screen.advance(CompanionReservePage::quoteDelay);
    ASSERT_EQ(screen.server.heldCount(), 1);
    EXPECT_EQ(page->barHint(), QStringLiteral("正在核算费用…"));
    EXPECT_FALSE(page->adultsStepper()->isEnabled()) << "people wait while the fee is worked out";

    // The count moves on while the answer is out (the steppers are disabled,
    // so the change comes as the stepper reports one).
    emit page->adultsStepper()->stepped(2);
    screen.settle();
    // Building the answer here takes the number 1, as the held request had not taken any. The
    // dropped quote is therefore "q1".
    ASSERT_TRUE(screen.server.release(
        FakeReply::envelope(ReserveScreen::quoteJson(*screen.world, *screen.clock))));
    // A dropped answer changes nothing on the page that could be waited for, so the test waits for
    // the runner to finish instead. Checking earlier would pass before the answer had even
    // arrived.
    ASSERT_TRUE(screen.waitFor(
        [&] { return !screen.container().read(companionCommandsProvider).isLoading(); }));
    screen.settle();
    EXPECT_FALSE(page->quote().has_value()) << "the answer was for one adult";
    EXPECT_FALSE(page->quoteFailed()) << "a newer request is due, not a failure";

    // The two adults' own request follows and is taken.
    screen.world->holdQuotes = false;
    screen.advance(CompanionReservePage::quoteDelay);
    ASSERT_TRUE(screen.waitFor([&] { return page->quote().has_value(); }));
    EXPECT_EQ(screen.server.count("POST", kQuotes), 2);
    EXPECT_EQ(screen.lastBody(kQuotes)["adults"], 2);
    // "q2" proves that the quote now shown is the second answer and not the first one taken late.
    EXPECT_EQ(page->quote()->id, QStringLiteral("q2"));
}

// A coroutine that sends one command. Its parameters are taken by value and so live in the
// coroutine's frame; references could be gone by the time it resumes after the co_await.
QCoro::Task<> otherCommandRun(std::shared_ptr<CompanionRepository> repository, QString key)
{
    co_await repository->command("/other", OrderedJson::object(), key);
}

// The page shares its command runner with the rest of the session. This test keeps the runner busy
// with a foreign command while the quote's delay runs out, then frees it.
TEST(CompanionReservePage, AQuoteTurnedAwayByABusyRunnerIsAskedOnceItIsIdle)
{
    const QString other = QStringLiteral("/api/v1/companion/other");
    ReserveScreen screen(kReserve);
    CompanionReservePage *page = screen.page();
    // Held, so the other command stays under way for as long as the test needs it.
    screen.server.on("POST", other, FakeReply::held());
    screen.pickStart(QDate(2026, 12, 16), QStringLiteral("12时"), QStringLiteral("12:01"));

    // Another command of the session starts before the delay ends.
    CompanionCommands &runner = screen.container().read(companionCommandsProvider.notifier());
    // The repository is bound now, and the open place takes the key that the runner passes in when
    // it starts the command.
    std::function<QCoro::Task<>(QString)> run =
        std::bind(otherCommandRun, screen.container().read(companionRepositoryProvider),
                  std::placeholders::_1);
    test::TaskProbe<std::optional<std::monostate>> elsewhere(
        runner.execute(QStringLiteral("other"), OrderedJson::object(), run));
    // The other command must have reached the service before the delay runs out; otherwise the
    // quote might get to the runner first.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    screen.advance(CompanionReservePage::quoteDelay);
    EXPECT_EQ(screen.server.count("POST", kQuotes), 0) << "the runner takes one command at a time";
    // Being turned away is not a failure: the button keeps waiting and does not offer to ask
    // again.
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("等待费用核算"));

    ASSERT_TRUE(screen.server.release(FakeReply::envelope(json::object())));
    ASSERT_TRUE(screen.waitFor([&] { return elsewhere.done(); }));
    // The clock is not advanced after the release, so the quote comes from the runner turning idle
    // and not from another delay.
    ASSERT_TRUE(screen.waitFor([&] { return page->quote().has_value(); }));
    EXPECT_EQ(screen.server.count("POST", kQuotes), 1);
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("确认费用并发布预约"));
}

// Without an end the page could not tell when the price lapses, so such a reply counts as a failed
// quote even though the service answered with success.
TEST(CompanionReservePage, AQuoteWithoutAnEndIsNeverTakenAndCanBeAskedAgain)
{
    ReserveScreen screen(kReserve, [](ReserveWorld &w) { w.withoutEnd = true; });
    CompanionReservePage *page = screen.page();
    screen.pickStart(QDate(2026, 12, 16), QStringLiteral("12时"), QStringLiteral("12:01"));
    screen.advance(CompanionReservePage::quoteDelay);
    ASSERT_TRUE(screen.waitFor([&] { return page->quoteFailed(); }));
    EXPECT_FALSE(page->quote().has_value());
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("重新核算费用"));
    EXPECT_TRUE(page->submitButton()->isEnabled()) << "asking again needs no agreement";

    // Asking again goes at once, without the delay.
    screen.world->withoutEnd = false;
    // The clock stands still between this click and the answer, which is what shows that the delay
    // is skipped.
    page->submitButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return page->quote().has_value(); }));
    EXPECT_EQ(screen.server.count("POST", kQuotes), 2);
}

// Covers the two ways in which a quote ends: its timer fires while the page is idle, or the time
// has passed unnoticed and the submit has to find out.
TEST(CompanionReservePage, AQuoteLapsesAtItsEndAndAnOverdueOneIsNotBooked)
{
    ReserveScreen screen(kReserve);
    CompanionReservePage *page = screen.page();
    // The start is well after the first one possible because the test lets time pass. After ten
    // minutes the notice would reach to 12:10, and 12:01 could no longer be quoted again.
    screen.pickStart(QDate(2026, 12, 16), QStringLiteral("15时"), QStringLiteral("15:00"));
    screen.advance(CompanionReservePage::quoteDelay);
    ASSERT_TRUE(screen.waitFor([&] { return page->quote().has_value(); }));
    // The quote was given 600 seconds from its own moment, so ten more minutes bring the clock
    // just to its end.
    screen.advance(10min);
    EXPECT_FALSE(page->quote().has_value());
    EXPECT_TRUE(page->quoteFailed());
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("重新核算费用"));

    page->submitButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return page->quote().has_value(); }));
    screen.agreeAndFillContact();
    // The wall clock jumps past the end before its timer could fire.
    screen.clock->setWallMicros(screen.clock->epochMicros() + 11LL * 60 * 1000 * 1000);
    // Eleven minutes are more than the quote's ten, but setting the wall clock has not run the
    // timer. The page still holds the quote, so the check on submit is what keeps the booking from
    // being sent.
    page->submitButton()->click();
    screen.settle();
    EXPECT_EQ(screen.snack(), QStringLiteral("报价已过期，请重新核算并确认费用"));
    EXPECT_EQ(screen.server.count("POST", kBookings), 0);
    EXPECT_FALSE(page->quote().has_value());
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("重新核算费用"));
}

// Revising changes only the time, the people and the notes, so no price is asked for and the
// contact is shown but locked.
TEST(CompanionReservePage, ReviseSendsNoQuoteAndKeepsTheClockTimeOfANewDate)
{
    // The service reads the contact phone back masked; the form neither
    // sends nor judges the contact it cannot change.
    ReserveScreen screen(kReserve + QStringLiteral("?booking_id=7"),
                         [](ReserveWorld &w) { w.source["contact_phone"] = "138****0001"; });
    CompanionReservePage *page = screen.page();
    ASSERT_TRUE(screen.waitFor([&] { return page->form() != nullptr; }));
    EXPECT_EQ(page->mode(), CompanionReserveMode::Revise);
    EXPECT_EQ(page->title(), QStringLiteral("修改待匹配需求"));
    EXPECT_TRUE(screen.shows(
        QStringLiteral("仅修改时间、人数和需求备注，原服务时长、费用和联系资料保持不变。")));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("张三"));
    EXPECT_TRUE(page->nameField()->isReadOnly());
    EXPECT_TRUE(page->phoneField()->isReadOnly());
    EXPECT_FALSE(page->notesField()->isReadOnly());
    // Two adults come from the source booking, where a new reservation would start with one.
    EXPECT_EQ(page->adultsStepper()->value(), 2);
    EXPECT_EQ(page->couponRow(), nullptr);
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("确认并更新需求"));
    // The booking's start, 01:00 UTC on the 20th, shown in Beijing time.
    EXPECT_EQ(page->dateRow()->value(), QStringLiteral("12月20日"));
    EXPECT_EQ(page->timeRow()->value(), QStringLiteral("09:00"));

    page->pickDate();
    screen.advance(300ms);
    ASSERT_NE(screen.datePicker(), nullptr);
    screen.datePicker()->setSelectedDate(QDate(2026, 12, 22));
    screen.datePicker()->confirmButton()->click();
    screen.advance(1s);
    // Only the date was picked, and 09:00 is kept from the booking: 09:00 on the 22nd is 01:00
    // UTC. No hour or minute sheet had to be answered.
    EXPECT_EQ(page->startAt(), QDateTime(QDate(2026, 12, 22), QTime(1, 0), Qt::UTC));
    EXPECT_EQ(screen.server.count("POST", kQuotes), 0);

    page->agreementBox()->click();
    screen.settle();
    // The agreement is all that was missing. The masked phone number would not pass as a number,
    // so this also shows that it is not judged here.
    ASSERT_TRUE(page->submitButton()->isEnabled());
    page->submitButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kRevise) == 1; }));
    // The version is the one the booking was read with. The contact is left out, so the masked
    // number cannot be written back over the real one.
    EXPECT_EQ(screen.lastRawBody(kRevise),
              QByteArray(R"({"expected_version":3,"start_at":"2026-12-22T01:00:00Z",)"
                         R"("adults":2,"children":1,"notes":"慢一点"})"));
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.router().location() == QStringLiteral("/companion/bookings/7"); }));
    EXPECT_EQ(screen.server.count("POST", kQuotes), 0);
}

// A re-quote asks for a new price for an existing booking. It needs a quote like a new
// reservation, but is sent to its own route with the contact locked.
TEST(CompanionReservePage, ARequoteBooksWithTheQuoteAndVersionOnly)
{
    ReserveScreen screen(kReserve + QStringLiteral("?requote_booking_id=7"),
                         [](ReserveWorld &w) { w.source["contact_phone"] = "138****0001"; });
    CompanionReservePage *page = screen.page();
    ASSERT_TRUE(screen.waitFor([&] { return page->sourceBooking().has_value(); }));
    EXPECT_EQ(page->title(), QStringLiteral("重新核算预约"));
    ASSERT_NE(page->otherServiceButton(), nullptr);
    EXPECT_TRUE(screen.shows(
        QStringLiteral("本次按当前商品和优惠规则重新报价。确认新费用后，原预约关闭并重新匹配人员；"
                       "原现场联系人授权不会自动转移。")));
    EXPECT_TRUE(page->notesField()->isReadOnly());
    EXPECT_TRUE(page->nameField()->isReadOnly());
    EXPECT_TRUE(page->phoneField()->isReadOnly());
    EXPECT_TRUE(screen.shows(QStringLiteral("原服务时长 480分钟 · 原应付 ¥600.00")));

    // The booking's own start, people and contact are the form's.
    screen.advance(CompanionReservePage::quoteDelay);
    ASSERT_TRUE(screen.waitFor([&] { return page->quote().has_value(); }));
    // Nothing was picked: the start and both adults were taken from the booking, and the delay
    // alone was enough to bring the request out.
    EXPECT_EQ(screen.lastBody(kQuotes)["start_at"], "2026-12-20T01:00:00Z");
    EXPECT_EQ(screen.lastBody(kQuotes)["adults"], 2);
    EXPECT_TRUE(screen.shows(QStringLiteral("原预约应付 ¥600.00；本次以以上新报价为准。")));
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("确认新费用并重新预约"));
    page->agreementBox()->click();
    screen.settle();
    page->submitButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kRequote) == 1; }));
    // The quote's id and the booking's version suffice, so neither the contact nor the notes are
    // repeated.
    EXPECT_EQ(screen.lastRawBody(kRequote),
              QByteArray(R"({"quote_id":"q1","expected_version":3})"));
    EXPECT_EQ(screen.server.count("POST", kBookings), 0);
    // Booking 9 is the new one from the reply; staying at 7 would mean following the booking that
    // this one replaces.
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.router().location() == QStringLiteral("/companion/bookings/9"); }));
}

TEST(CompanionReservePage, OtherCurrentServicesReplaceTheRequoteWithTheCatalogue)
{
    ReserveScreen screen(kReserve + QStringLiteral("?requote_booking_id=7"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.page()->sourceBooking().has_value(); }));
    screen.page()->otherServiceButton()->click();
    // The id stays in the query, so the catalogue still knows which booking is to be replaced.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.router().location() == QStringLiteral("/companion?requote_booking_id=7");
    }));
}

// A refused booking has to leave three things in order: one readable message, the page where it
// was, and a runner free of the error.
TEST(CompanionReservePage, AFailedBookingShowsOneDialogAndClearsTheRunner)
{
    ReserveScreen screen(kReserve, [](ReserveWorld &w) {
        // An envelope with an error code and a message of its own. The dialog below is expected to
        // show different wording, so the page words the failure itself and does not pass the
        // service's text on.
        w.booking = FakeReply::envelope(nullptr, 50304, QStringLiteral("通道维护"));
    });
    CompanionReservePage *page = screen.page();
    screen.pickStart(QDate(2026, 12, 16), QStringLiteral("12时"), QStringLiteral("12:01"));
    screen.advance(CompanionReservePage::quoteDelay);
    ASSERT_TRUE(screen.waitFor([&] { return page->quote().has_value(); }));
    screen.agreeAndFillContact();
    page->submitButton()->click();
    OrvatAlertDialog *dialog = nullptr;
    ASSERT_TRUE(screen.waitFor([&] {
        dialog = screen.window().findChild<OrvatAlertDialog *>(
            QStringLiteral("companion-reserve-error-dialog"));
        return dialog != nullptr;
    }));
    screen.advance(300ms);
    bool found = false;
    // The text is searched for within the labels, as a label may hold more than this sentence.
    for (auto *label : dialog->findChildren<QLabel *>())
        found = found || label->text().contains(QStringLiteral(
                             "支付或提现渠道暂不可用，请查看订单或收入记录核对处理状态。"));
    EXPECT_TRUE(found);
    EXPECT_EQ(screen.router().location(), kReserve) << "the page stays";
    for (auto *button : dialog->findChildren<QAbstractButton *>())
        if (button->text() == QStringLiteral("知道了"))
            button->click();
    screen.advance(300ms);
    // Checked after the dialog is closed. An error left in the runner would still be there for
    // whatever reads it next.
    EXPECT_FALSE(screen.container().read(companionCommandsProvider).hasError());
    EXPECT_EQ(screen.server.count("POST", kBookings), 1) << "never resent by itself";
}

// Follows the coupon through choosing, closing without a choice and clearing, and watches the
// request bodies to see what the quote was asked with.
TEST(CompanionReservePage, ACouponJoinsTheQuoteUntilNoCouponIsChosen)
{
    ReserveScreen screen(kReserve);
    // The other tests do not open the picker, so the coupon list is registered here. The discount
    // of 5000 is the ¥50.00 that the row shows later.
    screen.server.on("GET", QStringLiteral("/api/v1/companion/coupons"),
                     FakeReply::envelope({{"items",
                                           {{{"id", "c1"},
                                             {"title", "迪士尼同游立减券"},
                                             {"status", "available"},
                                             {"discount_minor", 5000},
                                             {"min_order_minor", 30000},
                                             {"expires_at", "2027-01-31T00:00:00Z"},
                                             {"product_id", nullptr}}}},
                                          {"next_cursor", nullptr}}));
    CompanionReservePage *page = screen.page();
    screen.pickStart(QDate(2026, 12, 16), QStringLiteral("12时"), QStringLiteral("12:01"));
    screen.advance(CompanionReservePage::quoteDelay);
    ASSERT_TRUE(screen.waitFor([&] { return page->quote().has_value(); }));
    EXPECT_EQ(page->couponRow()->title(), QStringLiteral("选择优惠券"));

    // Looked up afresh each time, because every opening may bring a new picker and a kept pointer
    // would go stale.
    const auto picker = [&] { return screen.window().findChild<CompanionCouponPicker *>(); };
    const auto openPicker = [&] {
        page->couponRow()->click();
        return screen.waitFor([&] {
            // The coupon's button exists only once the list has been read, so an open picker alone
            // is not enough to go on.
            return picker() && picker()->pageView()->showing() == CompanionAsyncView::Showing::Data;
        });
    };
    ASSERT_TRUE(openPicker());
    picker()->couponButton(QStringLiteral("c1"))->click();
    screen.advance(300ms);
    ASSERT_TRUE(page->coupon().has_value());
    // The quote goes at once, before the new one is asked for, so the old price cannot be
    // confirmed together with the new coupon.
    EXPECT_FALSE(page->quote().has_value()) << "a new coupon needs a new fee";
    EXPECT_EQ(page->couponRow()->title(), QStringLiteral("迪士尼同游立减券"));
    EXPECT_EQ(page->couponRow()->subtitle(),
              QStringLiteral("面额 ¥50.00 · 实际抵扣以核算结果为准"));
    screen.advance(CompanionReservePage::quoteDelay);
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kQuotes) == 2; }));
    EXPECT_EQ(screen.lastBody(kQuotes)["coupon_id"], "c1");
    // The row waits while the fee is worked out.
    ASSERT_TRUE(screen.waitFor([&] { return page->quote().has_value(); }));

    // Closing the picker keeps the coupon; "不使用优惠券" clears it.
    ASSERT_TRUE(screen.waitFor([&] { return !picker(); }));
    ASSERT_TRUE(openPicker());
    picker()->closeButton()->click();
    screen.advance(300ms);
    EXPECT_TRUE(page->coupon().has_value());
    // The old picker must be gone before the next is opened, or the lookup could find the closing
    // one and click on that.
    ASSERT_TRUE(screen.waitFor([&] { return !picker(); }));
    ASSERT_TRUE(openPicker());
    picker()->noCouponButton()->click();
    screen.advance(300ms);
    screen.advance(CompanionReservePage::quoteDelay);
    EXPECT_FALSE(page->coupon().has_value());
    // The three requests are the first one without a coupon, the one with c1 and this one without
    // again.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kQuotes) == 3; }));
    // With no coupon the key is left out altogether and not sent as null.
    EXPECT_FALSE(screen.lastBody(kQuotes).contains("coupon_id"));
}

// Without a rule there is nothing to fill in, so the form and its submit button are absent and a
// reload is the way on.
TEST(CompanionReservePage, AnEmptyRuleListOffersOnlyAReload)
{
    ReserveScreen screen(kOffer, [](ReserveWorld &w) { w.rules = {{"items", json::array()}}; });
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.shows(QStringLiteral("暂未开放发单服务，请稍后再试")); }));
    EXPECT_EQ(screen.page()->form(), nullptr);
    EXPECT_FALSE(screen.page()->submitButton()->isVisibleTo(screen.page()));
    // The count so far is noted and not assumed to be one, so the check at the end measures just
    // what the reload adds.
    const int reads = screen.server.count("GET", kRules);
    // The list is filled before the click, since the handler answers with whatever it holds when
    // the request arrives.
    screen.world->rules = {{"items", json::array({ruleJson("r1", "城市漫步", 3)})}};
    screen.page()
        ->findChild<QPushButton *>(QStringLiteral("companion-reserve-reload-rules"))
        ->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.page()->form() != nullptr; }));
    EXPECT_EQ(screen.server.count("GET", kRules), reads + 1);
}

} // namespace
} // namespace orvat
