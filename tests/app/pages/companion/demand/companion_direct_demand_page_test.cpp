// The direct demand form against a loopback service: what the form starts
// with, which requests each mode sends under which base, and the publish whose
// outcome stayed unknown: the page keeps it, refuses to close, and settles it
// by sending the same body under the same key.
#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/pickers/orvat_date_picker.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/pages/companion/demand/companion_direct_demand_page.h"
#include "framework/async/spawn.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/components/companion_order/companion_booking_fixture.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;
using F = CompanionDemandField;

// A new demand is quoted and published under v2. Changing or republishing booking 7 reads it under
// v2 but writes under v1, and a republish also takes its quote from v1. The tests count requests
// on both bases to catch a mode that uses the wrong one.
const QString kOptions = QStringLiteral("/api/v1/companion/direct-demand-options");
const QString kQuoteV2 = QStringLiteral("/api/v2/companion/direct-demand-quotes");
const QString kQuoteV1 = QStringLiteral("/api/v1/companion/direct-demand-quotes");
const QString kPublish = QStringLiteral("/api/v2/companion/bookings");
const QString kSource = QStringLiteral("/api/v2/companion/bookings/7");
const QString kRevise = QStringLiteral("/api/v1/companion/bookings/7/revise");
const QString kRequote = QStringLiteral("/api/v1/companion/bookings/7/requote");

json service(const char *type, const char *label, const char *location)
{
    return {{"service_type", type},
            {"service_label", label},
            {"location_name", location},
            {"timezone", "Asia/Shanghai"}};
}

// What the loopback service answers with. The handlers read it at each request, so a test can
// change the options and reload them on a screen that is already open.
struct DemandWorld
{
    // These limits come back in the field errors: 60 to 480 minutes, 1 to 4 adults, 0 to 2
    // children. With two services on offer none is chosen in advance, and terms_version 3 is what
    // a quote has to send back.
    json options = {{"items", json::array({service("city_walk", "城市漫步", "外滩"),
                                           service("museum", "博物馆参观", "上海博物馆")})},
                    {"min_duration_minutes", 60},
                    {"max_duration_minutes", 480},
                    {"max_adults", 4},
                    {"max_children", 2},
                    {"terms_version", 3},
                    {"rules", "出行前 24 小时可免费取消。"}};
    // The amounts are in hundredths, so 30000 is the ¥300.00 that fillNewDemand() offers. A quote
    // without expires_at is treated as expired, which one test uses.
    json quote = {{"id", "q1"},
                  {"total_minor", 30000},
                  {"payable_minor", 30000},
                  {"expires_at", "2026-12-17T12:00:00Z"}};
    // The booking behind the revise and republish modes. Its limits of 3 adults and 1 child and
    // its rules text differ from those in the options, so a test can tell which of the two sources
    // the form took them from.
    json source = test::companionBookingJson({{"source_kind", "direct_demand_v1"},
                                              {"service_type", "museum"},
                                              {"product_title", "博物馆参观"},
                                              {"location_name", "人民广场"},
                                              {"duration_minutes", 120},
                                              {"total_minor", 25050},
                                              {"payable_minor", 25050},
                                              {"max_adults", 3},
                                              {"max_children", 1},
                                              {"start_at", "2026-12-19T22:00:00Z"},
                                              {"contact_name", "王女士"},
                                              {"contact_phone", "13800000001"},
                                              {"notes", "慢节奏"},
                                              {"rules", "原规则"}});
};

class DemandScreen : public test::RoutedPageScreen
{
public:
    explicit DemandScreen(const QString &query = {},
                          const std::function<void(DemandWorld &)> &prepare = {},
                          QSize size = QSize(420, 760))
        : world(std::make_shared<DemandWorld>())
    {
        // Has to come before the page opens, because the constructor already waits for the first
        // load to end and that load must see the prepared answers.
        if (prepare)
            prepare(*world);
        build(
            {},
            [](ProviderContainer &c) {
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/companion/demands/new"),
                          .builder =
                              [&c](const RouteState &state) {
                                  // A missing query parameter becomes an empty string, and with
                                  // both empty the page is in its mode for a new demand.
                                  return new CompanionDirectDemandPage(
                                      c,
                                      state.queryParameter(QStringLiteral("booking_id"))
                                          .value_or(QString()),
                                      state.queryParameter(QStringLiteral("requote_booking_id"))
                                          .value_or(QString()));
                              }},
                    Route{.path = QStringLiteral("/companion/bookings/:booking_id"),
                          .builder =
                              [](const RouteState &state) {
                                  auto *label = new QLabel(state.uri);
                                  label->setObjectName(QStringLiteral("booking-page"));
                                  return label;
                              }},
                };
            },
            size);
        std::shared_ptr<DemandWorld> shared = world;
        open(QStringLiteral("/companion/demands/new") + query, [this, shared] {
            server.on("GET", kOptions, [shared](const RecordedRequest &) {
                return FakeReply::envelope(shared->options);
            });
            // Both bases give the same quote, so the page works the same way whichever one it
            // calls. A wrong choice shows up in the request counts, not as a failure here.
            for (const QString &path : {kQuoteV1, kQuoteV2})
                server.on("POST", path, [shared](const RecordedRequest &) {
                    return FakeReply::envelope(shared->quote);
                });
            server.on("GET", kSource, [shared](const RecordedRequest &) {
                return FakeReply::envelope(shared->source);
            });
            // Builds a handler that answers with a booking of the given id. The pointer may be
            // captured as it is, since the ids passed below are string literals and live as long
            // as the program.
            const auto booked = [](const char *id) {
                return [id](const RecordedRequest &) {
                    return FakeReply::envelope(test::companionBookingJson(
                        {{"id", id}, {"source_kind", "direct_demand_v1"}}));
                };
            };
            // Each write answers with an id of its own, so the location the page moves to also
            // tells which write was made: 901 for a publish, 7 for a revision, 902 for a
            // republish.
            server.on("POST", kPublish, booked("901"));
            server.on("POST", kRevise, booked("7"));
            server.on("POST", kRequote, booked("902"));
        });
        // Returns when the page has reached any of its three end states, so the constructor also
        // serves tests where no form appears. The result of the wait is not checked here, which is
        // why tests that need the form assert showsForm() themselves.
        waitFor([this] {
            return page() && (page()->showsForm() || page()->showsNoServices() ||
                              page()->stateView()->showing() == CompanionAsyncView::Showing::Error);
        });
        settle();
    }

    CompanionDirectDemandPage *page() const
    {
        return test::RoutedPageScreen::page<CompanionDirectDemandPage>();
    }
    // For the fields with a single line. The notes are edited in a QPlainTextEdit and are reached
    // through editor() instead.
    QLineEdit *edit(F field) const { return page()->field(field)->lineEdit(); }
    // Types as a user does, so the field counts as edited.
    void type(F field, const QString &text)
    {
        // The old text is selected and deleted first, so the new text replaces it instead of being
        // added to it: typing 120 over 60 gives 120, not 60120.
        QLineEdit *line = edit(field);
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        // Committed as an input method does, which also carries Chinese.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(line, &commit);
        settle();
    }
    QString error(F field) const { return page()->field(field)->errorText(); }
    // The value a row shows is read from its accessible description, so these checks also hold the
    // page to giving that value to screen readers.
    QString rowValue(QAbstractButton *row) const { return row->accessibleDescription(); }
    // Empty when the page has no submit button at all, which is the case when no service is on
    // offer.
    QString buttonText() const
    {
        return page()->submitButton() ? page()->submitButton()->text() : QString();
    }
    bool buttonEnabled() const
    {
        return page()->submitButton() && page()->submitButton()->isEnabled();
    }
    void tick()
    {
        // Clicks only when the box is clear, because a second click would take the agreement back.
        // Tests can therefore call this without knowing the current state.
        if (!page()->agreement()->isChecked())
            QTest::mouseClick(page()->agreement(), Qt::LeftButton);
        settle();
    }
    // A complete new demand: the earliest date, 2 hours, ¥300, contact.
    void fillNewDemand()
    {
        // A service already chosen is kept. Choosing one also fills in the location, which is why
        // no location is typed here.
        if (page()->serviceType().isEmpty())
            page()->chooseService(QStringLiteral("city_walk"));
        type(F::Duration, QStringLiteral("120"));
        type(F::Offer, QStringLiteral("300"));
        type(F::ContactName, QStringLiteral("李先生"));
        type(F::ContactPhone, QStringLiteral("13900000000"));
        page()->chooseDate(QDate(2026, 12, 18));
        tick();
    }
    void press()
    {
        QTest::mouseClick(page()->submitButton(), Qt::LeftButton);
        settle();
    }
    // Dialogs that still exist but are hidden are passed over, so null means that no alert is on
    // screen.
    OrvatAlertDialog *alert()
    {
        for (OrvatAlertDialog *dialog : window().findChildren<OrvatAlertDialog *>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    QString alertText()
    {
        OrvatAlertDialog *dialog = alert();
        auto *label = dialog ? qobject_cast<QLabel *>(dialog->contentWidget()) : nullptr;
        // The label's text is turned from rich text into plain text, so that the expected strings
        // can be written without markup. The result is empty when there is no alert or when its
        // content is not a label.
        return label ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : QString();
    }
    // Waits for the alert and closes it with "知道了"; its text.
    QString closeAlert()
    {
        // An alert that never comes gives an empty string, which then fails the caller's
        // comparison with the expected text.
        if (!waitFor([this] { return alert() != nullptr; }))
            return {};
        // Read before the button is clicked, because the dialog and its label may be gone
        // afterwards.
        const QString text = alertText();
        // Past its opening animation, which takes no clicks.
        advance(std::chrono::milliseconds(500));
        for (QWidget *action : alert()->actions()) {
            auto *button = qobject_cast<QAbstractButton *>(action);
            if (button && button->text() == QStringLiteral("知道了"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        // Gives the closing dialog up to 20 steps of 100 ms, two seconds on the test's clock,
        // before it is reported as stuck. An alert left open would be taken for the next one by
        // the following call.
        for (int i = 0; i < 20 && alert(); ++i)
            advance(std::chrono::milliseconds(100));
        if (alert())
            ADD_FAILURE() << "the alert stays open";
        return text;
    }
    bool onBookingPage(const QString &id)
    {
        return waitFor([this, id] {
            return router().location() == QStringLiteral("/companion/bookings/") + id;
        });
    }

    std::shared_ptr<DemandWorld> world;
};

TEST(CompanionDirectDemandPage, PublishesANewDemandUnderV2AndOpensTheBooking)
{
    DemandScreen screen;
    ASSERT_TRUE(screen.page()->showsForm());
    EXPECT_EQ(screen.page()->scaffold()->title(), QStringLiteral("发布服务需求"));
    EXPECT_EQ(screen.buttonText(), QStringLiteral("确认报价并发布需求"));
    EXPECT_FALSE(screen.buttonEnabled());
    EXPECT_EQ(screen.page()->amountLabel()->text(), QStringLiteral("待报价"));
    EXPECT_EQ(screen.edit(F::Adults)->text(), QStringLiteral("1"));
    EXPECT_EQ(screen.edit(F::Children)->text(), QStringLiteral("0"));

    screen.fillNewDemand();
    QPlainTextEdit *notes =
        qobject_cast<QPlainTextEdit *>(screen.page()->field(F::Notes)->editor());
    // The spaces around the note are there on purpose: the published body below must hold the text
    // without them.
    notes->setPlainText(QStringLiteral("  想多拍照  "));
    screen.settle();
    EXPECT_EQ(screen.rowValue(screen.page()->dateRow()), QStringLiteral("2026年12月18日"));
    EXPECT_EQ(screen.page()->amountLabel()->text(), QStringLiteral("¥300.00"));
    ASSERT_TRUE(screen.buttonEnabled());
    test::saveSnapshots(screen.window(), QStringLiteral("companion_direct_demand_new"));

    screen.press();
    ASSERT_TRUE(screen.onBookingPage(QStringLiteral("901")));
    const auto quotes = screen.server.requestsTo("POST", kQuoteV2);
    ASSERT_EQ(quotes.size(), 1);
    // The date of 18 December stands for 06:00 that day in Beijing, which is 22:00 UTC on the
    // 17th, and the 300 typed is sent as 30000. The comparison covers the field order as well. The
    // location is the one that came with the service, since nobody typed it.
    EXPECT_EQ(quotes[0].body.toStdString(),
              R"({"service_type":"city_walk","location_name":"外滩","duration_minutes":120,)"
              R"("start_at":"2026-12-17T22:00:00Z","adults":1,"children":0,)"
              R"("offered_price_minor":30000,"terms_version":3})");
    const auto publishes = screen.server.requestsTo("POST", kPublish);
    ASSERT_EQ(publishes.size(), 1);
    // The publish names the quote and adds the contact and the notes. Service, time, people and
    // price are not repeated, since the quote already carried them.
    EXPECT_EQ(publishes[0].body.toStdString(),
              R"({"quote_id":"q1","contact_name":"李先生","contact_phone":"13900000000",)"
              R"("notes":"想多拍照"})");
    EXPECT_TRUE(publishes[0].header("idempotency-key").has_value());
    EXPECT_EQ(screen.server.count("POST", kQuoteV1), 0);
}

TEST(CompanionDirectDemandPage, OnlyASingleServiceIsPreselected)
{
    // With a single service there is nothing to choose, so the form starts with it and with its
    // place filled in.
    DemandScreen one({}, [](DemandWorld &w) {
        w.options["items"] = json::array({service("museum", "博物馆参观", "上海博物馆")});
    });
    EXPECT_EQ(one.page()->serviceType(), QStringLiteral("museum"));
    EXPECT_EQ(one.rowValue(one.page()->serviceRow()), QStringLiteral("博物馆参观"));
    EXPECT_EQ(one.edit(F::Location)->text(), QStringLiteral("上海博物馆"));

    DemandScreen two;
    EXPECT_TRUE(two.page()->serviceType().isEmpty());
    EXPECT_EQ(two.rowValue(two.page()->serviceRow()), QStringLiteral("请选择服务类型"));
    EXPECT_TRUE(two.edit(F::Location)->text().isEmpty());
    // Choosing a service puts in its place; another one replaces the place.
    two.page()->chooseService(QStringLiteral("city_walk"));
    EXPECT_EQ(two.edit(F::Location)->text(), QStringLiteral("外滩"));
    // An edited place survives choosing the same service again but not a switch to another one,
    // where the old place would no longer belong to the service.
    two.type(F::Location, QStringLiteral("新天地"));
    two.page()->chooseService(QStringLiteral("city_walk"));
    EXPECT_EQ(two.edit(F::Location)->text(), QStringLiteral("新天地")) << "same service, kept";
    two.page()->chooseService(QStringLiteral("museum"));
    EXPECT_EQ(two.edit(F::Location)->text(), QStringLiteral("上海博物馆"));
}

TEST(CompanionDirectDemandPage, ChangedTermsOrRulesClearTheAgreement)
{
    DemandScreen screen;
    struct Case
    {
        const char *name;
        std::function<void(json &)> change;
        bool cleared;
    };
    // The cases run in order on one screen and their changes add up. In the third case the version
    // is still 4 from the second, so the rules text is the only thing that differs from the
    // options read before.
    const Case cases[] = {
        {"same terms", [](json &) {}, false},
        {"new terms version", [](json &o) { o["terms_version"] = 4; }, true},
        {"new rules text", [](json &o) { o["rules"] = "出行前 48 小时可免费取消。"; }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Ticks the box again after a case that cleared it, so each case starts from a given
        // agreement.
        screen.tick();
        ASSERT_TRUE(screen.page()->agreement()->isChecked());
        c.change(screen.world->options);
        // Taken before the reload is started. The wait then needs a further request and a provider
        // that is no longer loading; the second condition alone could be met by the old value
        // before the reload has begun.
        const int reads = screen.server.count("GET", kOptions);
        screen.container().invalidate(companionDirectDemandOptionsProvider);
        ASSERT_TRUE(screen.waitFor([&] {
            return screen.server.count("GET", kOptions) > reads &&
                   !screen.container().read(companionDirectDemandOptionsProvider).isLoading();
        }));
        screen.settle();
        EXPECT_EQ(screen.page()->agreement()->isChecked(), !c.cleared);
        EXPECT_EQ(screen.page()->rulesText()->text(),
                  QString::fromStdString(screen.world->options["rules"].get<std::string>()));
    }
}

TEST(CompanionDirectDemandPage, AnUnknownOutcomeIsKeptAndResentWithTheSameKey)
{
    DemandScreen screen;
    screen.fillNewDemand();
    // Holding the answer keeps the write in flight, so the form can be looked at in that state
    // before the outcome is decided.
    screen.server.enqueue("POST", kPublish, FakeReply::held());
    screen.press();
    // While the write is out nothing on the form can change.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    screen.settle();
    EXPECT_FALSE(screen.buttonEnabled());
    EXPECT_EQ(screen.buttonText(), QStringLiteral("核对发布结果"));
    for (F field : {F::Location, F::Offer, F::Adults, F::ContactPhone})
        EXPECT_FALSE(screen.page()->field(field)->isEnabled());
    EXPECT_FALSE(screen.page()->dateRow()->isEnabled());
    EXPECT_FALSE(screen.page()->agreement()->isEnabled());
    // A bare 504 without an envelope says nothing about whether the booking was made. That makes
    // the outcome unknown, where a refusal would be certain, so the page has to keep the write.
    screen.server.release("POST", kPublish, FakeReply::raw(504));
    ASSERT_TRUE(screen.waitFor([&] { return screen.page()->hasPendingWrite() && screen.alert(); }));
    screen.closeAlert();
    EXPECT_EQ(screen.buttonText(), QStringLiteral("核对发布结果"));
    EXPECT_TRUE(screen.buttonEnabled());

    // Back is refused with the page's reason: the back action, Escape, the app
    // bar's button and the mouse's back button alike.
    bool left = true;
    // The pointers are passed as arguments and not captured. A coroutine copies its parameters
    // into its own frame, while captures live in the lambda object, which is a temporary here and
    // would be gone when the coroutine resumes. `left` starts as true, so only a real refusal can
    // make it false.
    spawn([](Router *router, bool *out) -> QCoro::Task<> { *out = co_await router->back(); }(
                                            &screen.router(), &left),
          QStringLiteral("test"));
    EXPECT_EQ(screen.closeAlert(),
              QStringLiteral("发布结果尚未确认，请先核对发布结果，避免重复发单"));
    EXPECT_FALSE(left);
    QTest::keyClick(screen.page(), Qt::Key_Escape);
    EXPECT_EQ(screen.closeAlert(),
              QStringLiteral("发布结果尚未确认，请先核对发布结果，避免重复发单"));
    screen.page()->scaffold()->closePage(); // the app bar's "返回"
    EXPECT_EQ(screen.closeAlert(),
              QStringLiteral("发布结果尚未确认，请先核对发布结果，避免重复发单"));
    QTest::mousePress(screen.page(), Qt::BackButton);
    QTest::mouseRelease(screen.page(), Qt::BackButton);
    EXPECT_EQ(screen.closeAlert(),
              QStringLiteral("发布结果尚未确认，请先核对发布结果，避免重复发单"));
    ASSERT_NE(screen.page(), nullptr);
    EXPECT_EQ(screen.router().location(), QStringLiteral("/companion/demands/new"));

    // The form changes meanwhile; the resend does not.
    screen.type(F::ContactName, QStringLiteral("张三"));
    screen.type(F::Offer, QStringLiteral("999"));
    screen.press();
    ASSERT_TRUE(screen.onBookingPage(QStringLiteral("901")));
    const auto publishes = screen.server.requestsTo("POST", kPublish);
    ASSERT_EQ(publishes.size(), 2);
    // The same body under the same key lets the service recognise the write as the one it may
    // already have carried out. Neither 张三 nor the offer of 999 may appear in it, as a changed
    // body would be a different demand.
    EXPECT_EQ(publishes[1].body, publishes[0].body);
    EXPECT_EQ(publishes[1].header("idempotency-key"), publishes[0].header("idempotency-key"));
    // The resend uses the quote it already has. A second quote would mean that the page had
    // started a new publish instead of settling the old one.
    EXPECT_EQ(screen.server.count("POST", kQuoteV2), 1) << "no second quote";
}

TEST(CompanionDirectDemandPage, ARefusedPublishIsDroppedAndBackWorksAgain)
{
    DemandScreen screen;
    screen.fillNewDemand();
    // Unlike the 504 above, this is a clear answer: the service refused and nothing was booked.
    // The page can forget the write, show the message, return to its first button text and let the
    // user leave.
    screen.server.enqueue("POST", kPublish,
                          FakeReply::envelope(nullptr, 40001, "报价已失效，请重新提交", 400));
    screen.press();
    EXPECT_EQ(screen.closeAlert(), QStringLiteral("报价已失效，请重新提交"));
    EXPECT_FALSE(screen.page()->hasPendingWrite());
    EXPECT_EQ(screen.buttonText(), QStringLiteral("确认报价并发布需求"));
    screen.page()->scaffold()->closePage();
    EXPECT_TRUE(screen.waitFor([&] { return screen.router().location() == "/home"; }));
}

TEST(CompanionDirectDemandPage, QuoteAndDateProblemsStopBeforeAnythingIsPublished)
{
    {
        // The quote request succeeds but the quote carries no expiry, and the page treats that as
        // expired. The publish is never sent, so there is no unknown outcome to keep either.
        DemandScreen screen({}, [](DemandWorld &w) { w.quote.erase("expires_at"); });
        screen.fillNewDemand();
        screen.press();
        EXPECT_EQ(screen.closeAlert(), QStringLiteral("报价已过期，请重新提交"));
        EXPECT_EQ(screen.server.count("POST", kPublish), 0);
        EXPECT_FALSE(screen.page()->hasPendingWrite());
    }
    {
        // A date that no longer leaves the notice is dropped at once.
        DemandScreen screen;
        screen.page()->chooseDate(QDate(2026, 12, 17));
        EXPECT_FALSE(screen.page()->startAt().has_value());
        EXPECT_EQ(screen.rowValue(screen.page()->dateRow()), QStringLiteral("请选择日期"));
    }
}

TEST(CompanionDirectDemandPage, ThePickerStartsOnTheEarliestDateTheNoticeAllows)
{
    DemandScreen screen;
    struct Case
    {
        const char *now;
        QDate first;
    };
    const Case cases[] = {
        // 17:00 Beijing: 06:00 tomorrow is 13 hours away.
        {"2026-12-17T09:00:00Z", QDate(2026, 12, 18)},
        // 20:00 Beijing: only 10 hours to 06:00 tomorrow, so the day after; the
        // start chosen before no longer counts and the picker skips it.
        {"2026-12-17T12:00:00Z", QDate(2026, 12, 19)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now);
        const QDateTime target = QDateTime::fromString(QString::fromLatin1(c.now), Qt::ISODate);
        // The step is worked out from the clock's present time, not given as a fixed three hours,
        // because the first case has already moved the clock by its animations. The cases must
        // stay in time order, as the clock is only moved forward.
        screen.advance(std::chrono::milliseconds(screen.clock->nowUtc().msecsTo(target)));
        QTest::mouseClick(screen.page()->dateRow(), Qt::LeftButton);
        OrvatDatePickerDialog *picker = nullptr;
        ASSERT_TRUE(screen.waitFor([&] {
            picker = screen.window().findChild<OrvatDatePickerDialog *>();
            return picker && picker->isVisible();
        }));
        EXPECT_EQ(picker->firstDate(), c.first);
        // In the second case the form still holds the 18th from the first one. The picker opening
        // on the 19th shows that the held start is checked against the notice again when the
        // picker opens.
        EXPECT_EQ(picker->selectedDate(), c.first);
        EXPECT_EQ(picker->lastDate(), QDate(9999, 12, 31));
        screen.advance(std::chrono::milliseconds(500));
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        // Waits until the dialog object is gone, not merely hidden. The next case finds its picker
        // by type and could otherwise pick up this one.
        for (int i = 0; i < 20 && screen.window().findChild<OrvatDatePickerDialog *>(); ++i)
            screen.advance(std::chrono::milliseconds(100));
        ASSERT_TRUE(screen.page()->startAt().has_value());
        // The picked day is turned into a start time by the same function the page's callers
        // share, so the test does not repeat the hour of the day.
        EXPECT_EQ(*screen.page()->startAt(), companionDirectDemandDateStart(c.first));
    }
}

TEST(CompanionDirectDemandPage, FieldsShowTheirErrorsAsTheyAreEdited)
{
    DemandScreen screen;
    EXPECT_TRUE(screen.error(F::Offer).isEmpty()) << "nothing before an edit";
    struct Case
    {
        F field;
        const char *text;
        const char *error;
    };
    // The rows run in order on one form, and a valid value after a wrong one for the same field
    // shows that the error goes away again. Both ends count as valid: 480 minutes and 4 adults
    // pass. The phone number needs eleven digits in the right form, and spaces around it are
    // ignored.
    const Case cases[] = {
        {F::Offer, "abc", "请输入 0.01 至 1000000 元，最多两位小数"},
        {F::Offer, "0.001", "请输入 0.01 至 1000000 元，最多两位小数"},
        {F::Offer, "12.50", ""},
        {F::Duration, "30", "请输入 60 至 480 的整数"},
        {F::Duration, "480", ""},
        {F::Adults, "0", "请输入 1 至 4 的整数"},
        {F::Adults, "4", ""},
        {F::Children, "3", "请输入 0 至 2 的整数"},
        {F::Children, "1.5", "请输入 0 至 2 的整数"},
        {F::Location, "   ", "请填写服务地点"},
        {F::ContactName, " ", "请填写联系姓名"},
        {F::ContactPhone, "1380000000", "请填写有效手机号"},
        {F::ContactPhone, "23800000000", "请填写有效手机号"},
        {F::ContactPhone, " 13800000000 ", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        screen.type(c.field, QString::fromUtf8(c.text));
        EXPECT_EQ(screen.error(c.field), QString::fromUtf8(c.error));
    }
}

TEST(CompanionDirectDemandPage, ReviseSendsNoQuoteAndWritesUnderV1)
{
    DemandScreen screen(QStringLiteral("?booking_id=7"));
    ASSERT_TRUE(screen.page()->showsForm())
        << int(screen.page()->stateView()->showing()) << screen.server.count("GET", kSource)
        << screen.page()->stateView()->errorText().toStdString();
    EXPECT_EQ(screen.page()->scaffold()->title(), QStringLiteral("修改待匹配需求"));
    EXPECT_EQ(screen.rowValue(screen.page()->serviceRow()), QStringLiteral("博物馆参观"));
    // In a revision the service, the place and the contact are fixed, while the notes stay open.
    // The body at the end agrees with that: it holds the time, the people and the notes, and no
    // price.
    EXPECT_FALSE(screen.page()->serviceRow()->isEnabled());
    EXPECT_EQ(screen.edit(F::Offer)->text(), QStringLiteral("250.50"));
    EXPECT_FALSE(screen.page()->field(F::Location)->isEnabled());
    EXPECT_FALSE(screen.page()->field(F::ContactPhone)->isEnabled());
    EXPECT_TRUE(screen.page()->field(F::Notes)->isEnabled());
    EXPECT_EQ(screen.page()->rulesText()->text(), QStringLiteral("原规则"));
    EXPECT_EQ(screen.page()->amountLabel()->text(), QStringLiteral("¥250.50"));
    EXPECT_EQ(screen.buttonText(), QStringLiteral("确认并更新需求"));
    // The options are never fetched, so the form's limits and rules must come from the booking.
    // The next step confirms it: 4 adults would pass under the options but is refused against the
    // booking's limit of 3.
    EXPECT_EQ(screen.server.count("GET", kOptions), 0);

    screen.type(F::Adults, QStringLiteral("4"));
    EXPECT_EQ(screen.error(F::Adults), QStringLiteral("请输入 1 至 3 的整数"));
    screen.type(F::Adults, QStringLiteral("3"));
    screen.page()->chooseDate(QDate(2026, 12, 21));
    screen.tick();
    ASSERT_TRUE(screen.buttonEnabled());
    test::saveSnapshots(screen.window(), QStringLiteral("companion_direct_demand_revise"));
    screen.press();
    ASSERT_TRUE(screen.onBookingPage(QStringLiteral("7")));
    const auto revisions = screen.server.requestsTo("POST", kRevise);
    ASSERT_EQ(revisions.size(), 1);
    // 21 December at 06:00 in Beijing is 22:00 UTC on the 20th. The child and the notes were not
    // touched and are sent as the booking had them, and expected_version ties the change to the
    // version that was shown.
    EXPECT_EQ(revisions[0].body.toStdString(),
              R"({"expected_version":3,"start_at":"2026-12-20T22:00:00Z","adults":3,)"
              R"("children":1,"notes":"慢节奏"})");
    EXPECT_EQ(screen.server.count("POST", kQuoteV1) + screen.server.count("POST", kQuoteV2), 0);
}

TEST(CompanionDirectDemandPage, RepublishQuotesAndWritesUnderV1)
{
    DemandScreen screen(QStringLiteral("?requote_booking_id=7"));
    ASSERT_TRUE(screen.page()->showsForm());
    EXPECT_EQ(screen.page()->scaffold()->title(), QStringLiteral("重新发布需求"));
    EXPECT_EQ(screen.buttonText(), QStringLiteral("确认报价并重新发布"));
    // The reverse of a revision: here the notes and the contact are fixed and the offer may
    // change. The rules shown are those of the current options, not the booking's 原规则, because a
    // republish is agreed to under today's terms.
    EXPECT_FALSE(screen.page()->field(F::Notes)->isEnabled());
    EXPECT_FALSE(screen.page()->field(F::ContactName)->isEnabled());
    EXPECT_TRUE(screen.page()->field(F::Offer)->isEnabled());
    EXPECT_EQ(screen.page()->rulesText()->text(), QStringLiteral("出行前 24 小时可免费取消。"));
    // No date or number is entered. Ticking the agreement is enough to enable the button, since
    // the booking fills in the rest.
    screen.tick();
    ASSERT_TRUE(screen.buttonEnabled());
    screen.press();
    ASSERT_TRUE(screen.onBookingPage(QStringLiteral("902")));
    const auto quotes = screen.server.requestsTo("POST", kQuoteV1);
    ASSERT_EQ(quotes.size(), 1);
    // Everything but the terms version is taken from the booking, including its start of 22:00 UTC
    // on the 19th and the price of 25050.
    EXPECT_EQ(quotes[0].body.toStdString(),
              R"({"service_type":"museum","location_name":"人民广场","duration_minutes":120,)"
              R"("start_at":"2026-12-19T22:00:00Z","adults":2,"children":1,)"
              R"("offered_price_minor":25050,"terms_version":3})");
    const auto requotes = screen.server.requestsTo("POST", kRequote);
    ASSERT_EQ(requotes.size(), 1);
    // The contact and the notes are not sent, in keeping with their being fixed on the form. The
    // body holds just the new quote and the version of the booking it replaces.
    EXPECT_EQ(requotes[0].body.toStdString(), R"({"quote_id":"q1","expected_version":3})");
    EXPECT_EQ(screen.server.count("POST", kQuoteV2) + screen.server.count("POST", kPublish), 0);
}

TEST(CompanionDirectDemandPage, BodyStatesWhenNothingCanBeOffered)
{
    DemandScreen empty({}, [](DemandWorld &w) { w.options["items"] = json::array(); });
    EXPECT_TRUE(empty.page()->showsNoServices());
    EXPECT_EQ(empty.page()->submitButton(), nullptr) << "no bottom bar without a service";

    // The request succeeds, but the empty rules leave the user nothing to agree to. The page shows
    // this as an error with a retry instead of a form, and the retry reads the options again, this
    // time with rules.
    DemandScreen broken({}, [](DemandWorld &w) { w.options["rules"] = ""; });
    ASSERT_TRUE(broken.waitFor([&] {
        return broken.page()->stateView()->showing() == CompanionAsyncView::Showing::Error;
    }));
    EXPECT_EQ(broken.page()->stateView()->errorText(),
              QStringLiteral("发单要求信息不完整，请重新加载"));
    broken.world->options["rules"] = "规则";
    QTest::mouseClick(broken.page()->stateView()->retryButton(), Qt::LeftButton);
    EXPECT_TRUE(broken.waitFor([&] { return broken.page()->showsForm(); }));
}

} // namespace
} // namespace orvat
