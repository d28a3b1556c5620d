// The booking page against a loopback service: what a buyer sees and does on
// an order, how the page keeps itself fresh on the virtual clock, the payment
// check, and the negotiated cancellation.
#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_path.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/companion/companion_text_dialog.h"
#include "app/components/companion_delegate/companion_delegate_picker.h"
#include "app/components/companion_order/companion_booking_actions.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/companion/booking/companion_booking_detail_page.h"
#include "app/pages/companion/booking/companion_cancellation_section.h"
#include "engine/app_lifecycle.h"
#include "tests/app/components/common/text/outside_text_probe.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/components/companion_order/companion_booking_fixture.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;

const QString kBooking = QStringLiteral("/api/v2/companion/bookings/7");
// The trailing slash lets a test append the last path segment, as in kActions + "cancel". The
// order itself is read under v2, while actions are posted under v1, so a GET on kBooking never
// mixes with the POST counts.
const QString kActions = QStringLiteral("/api/v1/companion/bookings/7/");
const QString kRequests = QStringLiteral("/api/v1/companion/bookings/7/cancellation-requests");
const QString kAttempt = QStringLiteral("/api/v1/companion/payment-attempts/pa1");

// The service's side of order 7: the booking as it stands, and what each
// action makes of it.
struct BookingWorld
{
    // The fixture's order stands at version 3 unless a test overrides it, which is why the
    // expected request bodies below carry "expected_version":3.
    json booking = test::companionBookingJson();
    json requests = json::array();
    // The attempt answers SUCCEEDED even when a test's order still lists pa1 as PENDING. That gap
    // is what the payment check has to discover by asking for the attempt itself.
    json attempt = {{"id", "pa1"}, {"status", "SUCCEEDED"}, {"amount_minor", 60000}};

    FakeReply read() const { return FakeReply::envelope(booking); }

    // One handler serves all the booking actions. Only an accepted candidate changes the status
    // and the allowed actions; any other action merely raises the version, for example from 3 to
    // 4. The answer is an empty object, so the page can learn the new state only by reading the
    // booking again.
    FakeReply act(const RecordedRequest &request)
    {
        const json body = request.jsonBody();
        // The default for "decision" lets bodies without that field, such as a cancel reason, fall
        // through to the plain version step.
        if (request.path.endsWith(QLatin1String("/candidate-decisions")) &&
            body.value("decision", "") == "accept") {
            booking["status"] = "AWAITING_PAYMENT";
            booking["allowed_actions"] = {"pay", "cancel"};
        }
        booking["version"] = booking["version"].get<int>() + 1;
        return FakeReply::envelope(json::object());
    }
};

// A booking page for order 7, opened on a loopback service backed by a BookingWorld. The
// constructor returns after waiting for the first order to show, so a test can go straight to the
// buttons. Changing `world` afterwards alters what the service says next, but the page notices
// only when it reads again.
class BookingScreen : public test::RoutedPageScreen
{
public:
    explicit BookingScreen(const std::function<void(BookingWorld &)> &prepare = {},
                           QSize size = QSize(420, 760))
        : world(std::make_shared<BookingWorld>())
    {
        // This has to run before the page opens, so that the very first read already returns the
        // order the test wants.
        if (prepare)
            prepare(*world);
        // The page starts in the foreground; reloads on the timer stop while the lifecycle is
        // Inactive, as the timer test shows.
        lifecycle->moveTo(AppLifecycleState::Resumed);
        build(
            {appLifecycleProvider.overrideWithValue(lifecycle.get())},
            [](ProviderContainer &c) {
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/companion/bookings/:booking_id"),
                          .builder =
                              [&c](const RouteState &state) {
                                  // The dereference relies on the pattern above naming booking_id;
                                  // renaming the parameter in one place only would leave the
                                  // optional empty.
                                  return new CompanionBookingDetailPage(
                                      c, *state.pathParameter(QStringLiteral("booking_id")));
                              }},
                    Route{.path = QStringLiteral("/companion/bookings/:booking_id/messages"),
                          .builder = [](const RouteState &) { return new QLabel("消息"); }},
                };
            },
            size);
        // The handlers hold their own reference to the world, so it stays alive for as long as the
        // server can still call them, whatever the order in which the screen is torn down.
        std::shared_ptr<BookingWorld> shared = world;
        open(QStringLiteral("/companion/bookings/7"), [this, shared] {
            // The world is read when the request arrives, not when the handler is registered, so a
            // test can edit the booking midway without registering a new answer.
            server.on("GET", kBooking,
                      [shared](const RecordedRequest &) { return shared->read(); });
            server.on("GET", kRequests, [shared](const RecordedRequest &) {
                return FakeReply::envelope({{"items", shared->requests}});
            });
            server.on("GET", kAttempt, [shared](const RecordedRequest &) {
                return FakeReply::envelope(shared->attempt);
            });
            // The friend list and the candidate list below both name user 8, the one the delegate
            // test picks. Keep the two ids equal when changing either.
            server.on("GET", QStringLiteral("/api/v1/friends"), [](const RecordedRequest &) {
                return FakeReply::envelope(
                    {{"items",
                      {{{"friend_user_id", 8}, {"nickname", "阿明"}, {"sorv_handle", "aming8"}}}},
                     {"next_cursor", nullptr},
                     {"has_more", false}});
            });
            server.on("GET", QStringLiteral("/api/v1/friend_candidates"),
                      [](const RecordedRequest &) {
                          return FakeReply::envelope({{"items",
                                                       {{{"id", 8},
                                                         {"sorv_handle", "aming8"},
                                                         {"is_friend", true},
                                                         {"is_blocked", false}}}},
                                                      {"has_more", false}});
                      });
            server.on("POST", kActions + QLatin1String("delegate-grants"),
                      [shared](const RecordedRequest &r) { return shared->act(r); });
            // These are the standing answers. A test that needs a single different one queues it
            // with enqueue, and later requests come back to these handlers.
            for (const char *segment :
                 {"candidate-decisions", "cancel", "confirm-zero-payment", "fulfillment-events"})
                server.on("POST", kActions + QLatin1String(segment),
                          [shared](const RecordedRequest &r) { return shared->act(r); });
        });
        waitFor([this] { return page() && page()->shownBooking(); });
    }

    CompanionBookingDetailPage *page() const
    {
        // The base class must be named here, because this member hides the base's page template of
        // the same name.
        return test::RoutedPageScreen::page<CompanionBookingDetailPage>();
    }
    // The command runner is shared by the whole container, so this is also true while a command
    // that did not come from the page is running.
    bool runnerBusy() { return container().read(companionCommandsProvider).isLoading(); }
    bool bookingLoading()
    {
        // The provider is keyed by the booking id as text; it has to be the same "7" as in the
        // opened path, or another instance would be watched.
        return container().read(companionBookingProvider(QStringLiteral("7"))).isLoading();
    }
    // Another command of this session, its answer held until released.
    QCoro::Task<std::optional<std::monostate>> startHeldCommand()
    {
        server.on("POST", QStringLiteral("/api/v1/companion/held"), FakeReply::held());
        std::shared_ptr<CompanionRepository> repository =
            container().read(companionRepositoryProvider);
        // The runner supplies the idempotency key and the callback only passes it on. The callback
        // holds its own share of the repository, which must last until the held answer is
        // released.
        auto running =
            container()
                .read(companionCommandsProvider.notifier())
                .execute(QStringLiteral("held"), OrderedJson::object(), [repository](QString key) {
                    return repository->command(CompanionPath("/held"), OrderedJson::object(), key);
                });
        // Held from here on: the runner stays busy until the test releases it.
        waitFor([this] { return server.heldCount() > 0; });
        return running;
    }
    // The bar and the panel are the same widget type but hold different actions: these tests find
    // accept, reject and pay here, and cancel, delegate and revoke in panel().
    CompanionBookingActions *bar() const { return page()->actionBar(); }
    // Counts from the start of the screen, including the first load, so tests take a baseline and
    // compare against it instead of expecting a fixed total.
    int reads() const { return server.count("GET", kBooking); }
    QString snack() const
    {
        // No snack bar gives an empty string, so a test can wait for isEmpty() to see the message
        // go away.
        OrvatSnackBar *bar = OrvatSnackBar::current(page());
        return bar ? bar->message() : QString();
    }
    // Answers the open text dialog with `text`.
    CompanionTextDialog *openDialog()
    {
        // findChildren also returns hidden dialogs, such as one that has been answered but not yet
        // deleted, so only a visible one counts as open.
        for (auto *dialog : window().findChildren<CompanionTextDialog *>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // Returns false when no dialog turns up, so that the caller can assert on it. It goes through
    // the confirm button, as a user would, rather than calling the dialog's result directly.
    bool answerDialog(const QString &text)
    {
        if (!waitFor([this] { return openDialog() != nullptr; }))
            return false;
        CompanionTextDialog *dialog = openDialog();
        dialog->setText(text);
        dialog->confirmButton()->click();
        settle();
        return true;
    }

    // Finds a button by its label in any alert dialog on screen. Null means "not there yet", which
    // makes the call usable as a waiting condition before the click.
    QAbstractButton *dialogAction(const QString &label)
    {
        for (OrvatAlertDialog *dialog : window().findChildren<OrvatAlertDialog *>()) {
            for (QWidget *action : dialog->actions()) {
                auto *button = qobject_cast<QAbstractButton *>(action);
                // A button inside a hidden dialog is not visible either, so an earlier dialog with
                // the same label cannot be clicked by mistake.
                if (button && button->text() == label && button->isVisible())
                    return button;
            }
        }
        return nullptr;
    }
    // Null when the page has no actions section, since qobject_cast passes a null pointer through.
    // Call it afresh after a reload, because a rebuild may replace the section.
    CompanionBookingActions *panel() const
    {
        return qobject_cast<CompanionBookingActions *>(
            page()->section(CompanionBookingSection::Actions));
    }

    std::shared_ptr<BookingWorld> world;
    std::unique_ptr<AppLifecycle> lifecycle = std::make_unique<AppLifecycle>();
};

TEST(CompanionBookingDetailPageTest, BuyerConfirmsTheClaimedPersonAndTheOrderAwaitsPayment)
{
    BookingScreen screen([](BookingWorld &w) {
        w.booking = test::companionBookingJson({{"status", "CANDIDATE_HELD"},
                                                {"allowed_actions", {"accept", "reject"}},
                                                {"provider_name", "小周"}});
    });
    CompanionBookingDetailPage *page = screen.page();
    EXPECT_EQ(page->title(), QStringLiteral("确认服务人员"));
    QPushButton *accept = screen.bar()->button(CompanionBookingAction::Accept);
    QPushButton *reject = screen.bar()->button(CompanionBookingAction::Reject);
    ASSERT_TRUE(accept && reject);
    EXPECT_EQ(accept->text(), QStringLiteral("确认此人员"));
    EXPECT_EQ(reject->text(), QStringLiteral("换一位"));
    EXPECT_EQ(accept->accessibleName(), accept->text());
    EXPECT_FALSE(page->section(CompanionBookingSection::Actions)); // nothing left for the panel

    QTest::mouseClick(accept, Qt::LeftButton);
    // The POST was answered with an empty object, so this title can come only from a fresh read
    // after the command: accept, then AWAITING_PAYMENT in the world, then the reload.
    ASSERT_TRUE(screen.waitFor([&] { return page->title() == QStringLiteral("待付款订单"); }));
    const auto sent = screen.server.requestsTo("POST", kActions + "candidate-decisions");
    ASSERT_EQ(sent.size(), 1);
    // The bytes are compared, not the parsed JSON, so the order of the fields matters as well:
    // expected_version comes first.
    EXPECT_EQ(sent[0].body, QByteArray(R"({"expected_version":3,"decision":"accept"})"));
    // A missing header becomes an empty array of size 0 and fails the comparison, instead of
    // dereferencing an empty optional.
    EXPECT_EQ(sent[0].header("idempotency-key").value_or(QByteArray()).size(), 36);
    EXPECT_TRUE(screen.bar()->button(CompanionBookingAction::Pay));
}

TEST(CompanionBookingDetailPageTest, DoubleTapSendsOneCommand)
{
    BookingScreen screen([](BookingWorld &w) {
        w.booking = test::companionBookingJson(
            {{"status", "CANDIDATE_HELD"}, {"allowed_actions", {"accept", "reject"}}});
    });
    // Holding the answer keeps the first command in flight, which is the only span in which a
    // second tap could slip through.
    screen.server.enqueue("POST", kActions + "candidate-decisions", FakeReply::held());
    QPushButton *accept = screen.bar()->button(CompanionBookingAction::Accept);
    QTest::mouseClick(accept, Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    EXPECT_FALSE(accept->isEnabled()); // busy while the runner sends
    // A click on a disabled button does nothing in Qt, so it would prove little. Calling trigger
    // directly goes past the button and tests the guard behind it.
    screen.bar()->trigger(CompanionBookingAction::Accept);
    screen.settle();
    EXPECT_EQ(screen.server.count("POST", kActions + "candidate-decisions"), 1);
    screen.server.release(FakeReply::envelope(json::object()));
    ASSERT_TRUE(screen.waitFor([&] { return !screen.runnerBusy(); }));
    // Counted again after the release, because a second command that had been queued behind the
    // first would be sent only now.
    EXPECT_EQ(screen.server.count("POST", kActions + "candidate-decisions"), 1);
}

TEST(CompanionBookingDetailPageTest, PayOnlySaysWhereToPay)
{
    BookingScreen screen([](BookingWorld &w) {
        w.booking = test::companionBookingJson(
            {{"status", "AWAITING_PAYMENT"}, {"allowed_actions", {"pay", "cancel"}}});
    });
    // Only requests after this point are examined, and only for POST: a reload may add a GET at
    // any time without breaking the rule that paying sends no command from here.
    const int before = screen.server.requests().size();
    QTest::mouseClick(screen.bar()->button(CompanionBookingAction::Pay), Qt::LeftButton);
    screen.settle();
    EXPECT_EQ(screen.snack(), QStringLiteral("请在手机应用中使用微信或支付宝付款"));
    for (int i = before; i < screen.server.requests().size(); ++i)
        EXPECT_NE(screen.server.requests()[i].method, QByteArray("POST"));
    // The clock is virtual, so nothing really waits. At 3900 ms the message must still be there;
    // the steps of 100 ms that follow cross the 4000 ms mark.
    screen.advance(std::chrono::milliseconds(3900));
    EXPECT_EQ(screen.snack(), QStringLiteral("请在手机应用中使用微信或支付宝付款"))
        << "shown for four seconds";
    EXPECT_TRUE(screen.waitFor([&] {
        screen.advance(std::chrono::milliseconds(100));
        return screen.snack().isEmpty();
    }));
}

TEST(CompanionBookingDetailPageTest, CancelReasonKeepsItsKeyAcrossATimeOutAndANewReasonGetsANewOne)
{
    BookingScreen screen([](BookingWorld &w) {
        w.booking =
            test::companionBookingJson({{"status", "BOOKED"}, {"allowed_actions", {"cancel"}}});
    });
    const QString cancel = kActions + "cancel";
    // Picks the key by the order in which the cancel requests arrived: 0 and 1 are the two failed
    // tries, 2 is the one with the new reason.
    auto keyOf = [&](int index) {
        return screen.server.requestsTo("POST", cancel)[index]
            .header("idempotency-key")
            .value_or("");
    };
    // A failed ASSERT in here leaves only the lambda, not the test. The request counts checked
    // after the taps catch a tap that stopped halfway.
    auto tapCancel = [&](const QString &reason) {
        // Looked up on each tap, since a reload between two taps may have rebuilt the section and
        // its buttons.
        CompanionBookingActions *panel = qobject_cast<CompanionBookingActions *>(
            screen.page()->section(CompanionBookingSection::Actions));
        ASSERT_TRUE(panel);
        QTest::mouseClick(panel->button(CompanionBookingAction::Cancel), Qt::LeftButton);
        ASSERT_TRUE(screen.answerDialog(reason));
        ASSERT_TRUE(screen.waitFor([&] { return !screen.runnerBusy(); }));
        screen.advance(std::chrono::seconds(1)); // the dialog's closing
    };
    // The service never answers in time: the outcome is unknown.
    screen.server.enqueue("POST", cancel, FakeReply::envelope(nullptr, 50301, "服务繁忙", 503));
    tapCancel("行程有变");
    screen.server.enqueue("POST", cancel, FakeReply::envelope(nullptr, 50301, "服务繁忙", 503));
    tapCancel("行程有变");
    ASSERT_EQ(screen.server.count("POST", cancel), 2);
    // The first try may have reached the service although its outcome is unknown. Repeating the
    // same command under the same key lets the service recognise it instead of cancelling twice.
    EXPECT_EQ(keyOf(0), keyOf(1));
    // No failure is queued this time, so the standing handler answers. The reason is part of the
    // command, so a different text makes it a new command that must not reuse the old key.
    tapCancel("改天再去");
    ASSERT_EQ(screen.server.count("POST", cancel), 3);
    EXPECT_NE(keyOf(2), keyOf(0));
}

TEST(CompanionBookingDetailPageTest, TimerReloadsOnlyAVisibleUnfinishedOrder)
{
    BookingScreen screen;
    int reads = screen.reads();
    screen.advance(std::chrono::seconds(15));
    // The order reloads every 15 seconds, and the count must rise by exactly one, so a doubled
    // timer would be noticed too.
    ASSERT_TRUE(screen.waitFor([&] { return screen.reads() == reads + 1; }));

    // Covered by another page: no tick reloads.
    screen.router().push(QStringLiteral("/companion/bookings/7/messages"));
    screen.settle();
    // The baseline is taken after things settle, so a read caused by the navigation itself is not
    // mistaken for a tick. The 45 seconds that follow would hold three ticks.
    reads = screen.reads();
    screen.advance(std::chrono::seconds(45));
    EXPECT_EQ(screen.reads(), reads);
    screen.router().pop();
    screen.settle();

    // The window in the background: none either; coming back reloads at once.
    AppLifecycle *lifecycle = screen.lifecycle.get();
    lifecycle->moveTo(AppLifecycleState::Inactive);
    screen.settle();
    reads = screen.reads();
    screen.advance(std::chrono::seconds(30));
    EXPECT_EQ(screen.reads(), reads);
    lifecycle->moveTo(AppLifecycleState::Resumed);
    // The clock is not advanced explicitly before this check: the read has to come from the return
    // to the foreground, not from the next tick.
    ASSERT_TRUE(screen.waitFor([&] { return screen.reads() == reads + 1; }));

    // A busy runner skips the tick.
    auto running = screen.startHeldCommand();
    screen.settle();
    reads = screen.reads();
    // One full period passes while the held command is still unanswered, so the tick falls due and
    // has to be dropped.
    screen.advance(std::chrono::seconds(15));
    EXPECT_EQ(screen.reads(), reads);
    screen.server.release(FakeReply::envelope(json::object()));
    screen.waitFor([&] { return !screen.runnerBusy(); });

    // A finished order is left alone.
    screen.world->booking["status"] = "COMPLETED";
    // The page must first learn that the order is finished; until it has read COMPLETED it would
    // go on reloading. The 60 seconds afterwards would hold four ticks.
    screen.page()->refresh();
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.page()->shownBooking()->status == QStringLiteral("COMPLETED"); }));
    reads = screen.reads();
    screen.advance(std::chrono::seconds(60));
    EXPECT_EQ(screen.reads(), reads);
}

TEST(CompanionBookingDetailPageTest, BackgroundReloadKeepsTheOrderAndThePlace)
{
    BookingScreen screen([](BookingWorld &w) {
        // Sixty events make the page far taller than its window, so there is room to scroll to 400
        // and to see whether a reload moves it.
        json events = json::array();
        for (int i = 0; i < 60; ++i)
            events.push_back({{"type", "created"}, {"created_at", "2026-12-16T07:00:00Z"}});
        w.booking = test::companionBookingJson({{"events", events}});
    });
    CompanionBookingDetailPage *page = screen.page();
    QScrollBar *scroll = page->scrollArea()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 400);
    scroll->setValue(400);
    // The baseline for both halves of the test: an equal answer must leave this count alone, and a
    // changed one must raise it by exactly one.
    const int builds = page->sectionBuilds();

    // Unchanged answer: nothing is rebuilt.
    const SharedTask<> unchanged = page->refresh();
    ASSERT_TRUE(screen.waitFor([&] { return unchanged.isDone(); }));
    EXPECT_EQ(page->sectionBuilds(), builds);

    // A slow answer: the order stays on screen where the reader left it.
    screen.server.enqueue("GET", kBooking, FakeReply::held());
    // A changed version makes the answer differ from the order on screen, so it cannot be skipped
    // as unchanged. The release below sends the world as it stands then, with version 4.
    screen.world->booking["version"] = 4;
    const SharedTask<> slow = page->refresh();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    EXPECT_FALSE(page->showsSpinner());
    EXPECT_TRUE(page->shownBooking());
    EXPECT_EQ(scroll->value(), 400);
    screen.server.release(FakeReply::envelope(screen.world->booking));
    ASSERT_TRUE(screen.waitFor([&] { return slow.isDone(); }));
    EXPECT_EQ(page->shownBooking()->version, 4);
    EXPECT_EQ(page->sectionBuilds(), builds + 1);
    // The rebuild replaces the content of the scroll area, and the position has to survive that as
    // well as the wait.
    EXPECT_EQ(scroll->value(), 400);
}

TEST(CompanionBookingDetailPageTest, OpenPaymentAttemptIsCheckedOncePerVisitAndABusyRunnerDefersIt)
{
    BookingScreen screen([](BookingWorld &w) {
        w.booking = test::companionBookingJson(
            {{"status", "AWAITING_PAYMENT"},
             {"payment_attempts",
              {{{"id", "pa1"}, {"status", "PENDING"}, {"amount_minor", 60000}}}}});
    });
    // Nothing was tapped: seeing an open attempt in the order is enough to start the check.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kAttempt) == 1; }));
    ASSERT_TRUE(screen.waitFor([&] { return screen.snack() == QStringLiteral("支付已确认"); }));
    // The order still lists the attempt as open: it is not asked again.
    for (int i = 0; i < 3; ++i) {
        // Each invalidation brings a fresh value that still lists pa1 as PENDING. Three rounds
        // with the count still at 1 show that the page remembers the attempt rather than comparing
        // orders.
        screen.container().invalidate(companionBookingProvider(QStringLiteral("7")));
        screen.waitFor([&] { return !screen.bookingLoading(); });
    }
    EXPECT_EQ(screen.server.count("GET", kAttempt), 1);
}

TEST(CompanionBookingDetailPageTest, AttemptTurnedAwayByABusyRunnerIsCheckedOnTheNextValue)
{
    BookingScreen screen([](BookingWorld &w) {
        w.booking = test::companionBookingJson({{"status", "AWAITING_PAYMENT"}});
    });
    // A command runs while the attempt first shows up.
    auto running = screen.startHeldCommand();
    screen.world->booking["payment_attempts"] = {
        {{"id", "pa1"}, {"status", "PENDING"}, {"amount_minor", 60000}}};
    screen.container().invalidate(companionBookingProvider(QStringLiteral("7")));
    ASSERT_TRUE(
        screen.waitFor([&] { return !screen.page()->shownBooking()->paymentAttempts.isEmpty(); }));
    EXPECT_EQ(screen.server.count("GET", kAttempt), 0);
    // An attempt that was turned away must not be marked as checked, or it would be skipped for
    // the rest of the visit.
    EXPECT_FALSE(screen.page()->paymentChecks().checked("pa1"));

    screen.server.release(FakeReply::envelope(json::object()));
    screen.waitFor([&] { return !screen.runnerBusy(); });
    // The freed runner alone is not what this test relies on: it brings a new value of the order,
    // and the check goes out on that one.
    screen.container().invalidate(companionBookingProvider(QStringLiteral("7")));
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kAttempt) == 1; }));
    EXPECT_TRUE(screen.page()->paymentChecks().checked("pa1"));
}

TEST(CompanionBookingDetailPageTest, CancellationSectionShowsForeignRequestsAndHidesForABookedBuyer)
{
    {
        BookingScreen screen([](BookingWorld &w) {
            w.booking = test::companionBookingJson({{"status", "BOOKED"}});
        });
        // The section exists even when it has nothing to show, so hiding is tested through
        // isVisible() and not through a null pointer.
        CompanionCancellationSection *section = screen.page()->cancellationSection();
        ASSERT_TRUE(section);
        EXPECT_EQ(section->objectName(), QStringLiteral("cancellations-7"));
        EXPECT_FALSE(section->isVisible());
    }
    BookingScreen screen([](BookingWorld &w) {
        w.booking = test::companionBookingJson({{"status", "IN_SERVICE"}});
        // The request names order 8 while the page shows order 7. The outer pair of braces makes
        // an array of one object; without it nlohmann would read the pairs as a single object.
        w.requests = {{{"id", "c1"}, {"booking_id", "8"}, {"status", "pending"}, {"version", 1}}};
    });
    CompanionCancellationSection *section = screen.page()->cancellationSection();
    ASSERT_TRUE(screen.waitFor([&] { return section->isVisible(); }));
    QStringList texts;
    for (QLabel *label : section->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("取消申请不属于当前订单，请刷新后重试")));
    // No new request can be filed while the list holds one that belongs to another order.
    EXPECT_FALSE(section->fileButton());
}

TEST(CompanionBookingDetailPageTest, BuyerFilesACancellationWithTheTypedReason)
{
    BookingScreen screen([](BookingWorld &w) {
        w.booking = test::companionBookingJson({{"status", "IN_SERVICE"}});
    });
    CompanionCancellationSection *section = screen.page()->cancellationSection();
    ASSERT_TRUE(screen.waitFor([&] { return section->fileButton() != nullptr; }));
    // The handler stores the request as well as returning it, so the next GET of the list agrees
    // with the answer to the POST.
    screen.server.on("POST", kRequests, [world = screen.world](const RecordedRequest &) {
        world->requests = {{{"id", "c1"},
                            {"booking_id", "7"},
                            {"status", "pending"},
                            {"version", 1},
                            {"reason", "孩子不舒服"}}};
        return FakeReply::envelope(world->requests[0]);
    });
    // An empty reason is refused on the spot.
    section->fileButton()->click();
    screen.settle();
    EXPECT_EQ(screen.server.count("POST", kRequests), 0);

    // The spaces at both ends must be gone from the body checked below: two before and one after
    // the text are typed, none is sent.
    section->reasonField()->setText(QStringLiteral("  孩子不舒服 "));
    section->fileButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kRequests) == 1; }));
    EXPECT_EQ(screen.server.requestsTo("POST", kRequests)[0].body,
              QByteArray(R"({"expected_version":3,"reason":"孩子不舒服"})"));
    // Once a request is pending, filing another is no longer offered. The section object stays the
    // same through this; only its content changes.
    ASSERT_TRUE(screen.waitFor([&] { return section->fileButton() == nullptr; }));
    QStringList texts;
    for (QLabel *label : section->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("等待接单人员处理，服务继续")));
}

TEST(CompanionBookingDetailPageTest, ColumnStaysCentredAndAtMost720WideAcrossRebuilds)
{
    BookingScreen screen({}, QSize(1280, 820));
    // Set after the first order is shown, so the tall sections arrive through a rebuild of a page
    // already laid out, which is the case under test.
    screen.world->booking = test::companionBookingJson(
        {{"status", "CANDIDATE_HELD"},
         {"allowed_actions", {"accept", "reject", "cancel", "delegate"}},
         {"provider_name", "小周"},
         {"notes", "两位大人一位小朋友"},
         {"location_name", "上海迪士尼乐园"},
         {"provider_profile",
          {{"introduction", "上海本地人，带过很多组家庭游玩迪士尼，熟悉排队策略和拍照机位。"},
           {"languages", {"普通话", "英语"}},
           {"qualification_mode", "permanent"}}}});
    // A rebuild after a reload lays the new sections out at once, none squeezed.
    const SharedTask<> reload = screen.page()->refresh();
    ASSERT_TRUE(screen.waitFor([&] { return reload.isDone(); }));
    QWidget *summary = screen.page()->section(CompanionBookingSection::Summary);
    ASSERT_TRUE(summary);
    // A section squeezed during the rebuild would be lower than its own minimum and cut its text
    // off.
    EXPECT_GE(summary->height(), summary->minimumSizeHint().height());
    EXPECT_LE(summary->width(), 720);
    const QRect area = screen.page()->scrollArea()->viewport()->rect();
    const QPoint centre =
        summary->mapTo(screen.page()->scrollArea()->viewport(), summary->rect().center());
    // The centre is mapped into the viewport, so both points use the same coordinates. In a
    // viewport about 1280 wide, a 720 column leaves 280 on each side and its centre falls near
    // 640; the 20 pixels allow for small offsets.
    EXPECT_NEAR(centre.x(), area.center().x(), 20);
    test::saveSnapshots(screen.window(), QStringLiteral("companion_booking_held_wide"));
    QScrollBar *scroll = screen.page()->scrollArea()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    screen.settle();
    test::saveSnapshots(screen.window(), QStringLiteral("companion_booking_held_wide_end"));
}

TEST(CompanionBookingDetailPageTest, AnOrderThatMovedWhileThePickerWasOpenSendsNoGrant)
{
    struct Case
    {
        const char *name;
        bool moved;
    };
    for (const Case c : {Case{"moved", true}, Case{"unchanged", false}}) {
        SCOPED_TRACE(c.name);
        BookingScreen screen([](BookingWorld &w) {
            w.booking = test::companionBookingJson({{"status", "BOOKED"},
                                                    {"provider_user_id", "7"},
                                                    {"allowed_actions", {"delegate", "cancel"}}});
        });
        QTest::mouseClick(screen.panel()->button(CompanionBookingAction::Delegate), Qt::LeftButton);
        CompanionDelegatePicker *picker = nullptr;
        ASSERT_TRUE(screen.waitFor([&] {
            // The predicate also fills in `picker`. It waits for the friends to be listed as well,
            // because selecting user 8 needs the row to be there.
            picker = screen.window().findChild<CompanionDelegatePicker *>();
            return picker && !picker->shownFriends().isEmpty();
        }));
        if (c.moved)
            screen.world->booking["version"] = 9; // the service person changed something meanwhile
        // In the moved case the service is now at version 9 while the page was opened at version
        // 3. Only a new read of the order before sending can reveal that.
        picker->selectFriend(8);
        QTest::mouseClick(picker->nextButton(), Qt::LeftButton);
        ASSERT_TRUE(screen.waitFor([&] { return screen.dialogAction("确认邀请") != nullptr; }));
        QTest::mouseClick(screen.dialogAction("确认邀请"), Qt::LeftButton);
        const QString grants = kActions + "delegate-grants";
        if (c.moved) {
            ASSERT_TRUE(screen.waitFor(
                [&] { return screen.snack() == QStringLiteral("预约状态已变化，请刷新后重试"); }));
            // Gives a grant sent after the message time to arrive, so that the count of zero means
            // something.
            screen.settle();
            EXPECT_EQ(screen.server.count("POST", grants), 0);
        } else {
            ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", grants) == 1; }));
            // The id goes out as text, "8", although the picker is given a number.
            EXPECT_EQ(screen.server.requestsTo("POST", grants)[0].body,
                      QByteArray(R"({"expected_version":3,"target_user_id":"8"})"));
        }
    }
}

TEST(CompanionBookingDetailPageTest, ServicePersonDecidesOnlyTheRequestStillPending)
{
    for (const bool movedMeanwhile : {false, true}) {
        SCOPED_TRACE(movedMeanwhile ? "moved" : "same");
        BookingScreen screen([](BookingWorld &w) {
            w.booking =
                test::companionBookingJson({{"status", "IN_SERVICE"}, {"viewer_role", "provider"}});
            // The request has its own version, 2, apart from the booking's. The decision has to
            // quote this one, as the expected body below shows.
            w.requests = {{{"id", "c1"},
                           {"booking_id", "7"},
                           {"status", "pending"},
                           {"version", 2},
                           {"reason", "孩子不舒服"},
                           {"allowed_actions", {"accept", "reject"}}}};
        });
        const QString decisions =
            QStringLiteral("/api/v1/companion/cancellation-requests/c1/decisions");
        screen.server.on("POST", decisions, [](const RecordedRequest &) {
            return FakeReply::envelope({{"id", "c1"}, {"booking_id", "7"}, {"status", "rejected"}});
        });
        CompanionCancellationSection *section = screen.page()->cancellationSection();
        ASSERT_TRUE(screen.waitFor([&] { return section->decisionButtons().size() == 2; }));
        // The buttons follow accept, then reject, so index 1 is the refusal; checking the label
        // first guards the click against a change of order.
        EXPECT_EQ(section->decisionButtons()[1]->text(), QStringLiteral("拒绝取消"));
        QTest::mouseClick(section->decisionButtons()[1], Qt::LeftButton);
        ASSERT_TRUE(screen.waitFor([&] { return screen.dialogAction("确认拒绝") != nullptr; }));
        if (movedMeanwhile) {
            // The buyer's request was answered elsewhere: a newer version arrives.
            screen.world->requests[0]["version"] = 3;
            // The dialog is still open while the list reloads. The answer the person is about to
            // give was asked for version 2, and the request is now at version 3.
            screen.container().invalidate(
                companionCancellationRequestsProvider(QStringLiteral("7")));
            ASSERT_TRUE(screen.waitFor([&] {
                return !screen.container()
                            .read(companionCancellationRequestsProvider(QStringLiteral("7")))
                            .isLoading();
            }));
        }
        QTest::mouseClick(screen.dialogAction("确认拒绝"), Qt::LeftButton);
        screen.settle();
        if (movedMeanwhile) {
            // The decision is dropped rather than sent with the newer version, since the person
            // never saw that version.
            EXPECT_EQ(screen.server.count("POST", decisions), 0);
        } else {
            ASSERT_TRUE(
                screen.waitFor([&] { return screen.server.count("POST", decisions) == 1; }));
            EXPECT_EQ(screen.server.requestsTo("POST", decisions)[0].body,
                      QByteArray(R"({"expected_version":2,"decision":"reject"})"));
        }
    }
}

TEST(CompanionBookingDetailPageTest, ADirectDemandReportsARefusedCommandInADialog)
{
    BookingScreen screen([](BookingWorld &w) {
        w.booking = test::companionBookingJson({{"status", "BOOKED"},
                                                {"source_kind", "direct_demand_v1"},
                                                {"allowed_actions", {"cancel"}}});
    });
    const QString cancel = kActions + "cancel";
    // A refusal with status 400 is a definite answer, unlike the 503 in the key test. For this
    // kind of order it is reported in a dialog that has to be dismissed.
    screen.server.enqueue("POST", cancel,
                          FakeReply::envelope(nullptr, 40001, "订单状态已变化，请刷新后重试", 400));
    QTest::mouseClick(screen.panel()->button(CompanionBookingAction::Cancel), Qt::LeftButton);
    ASSERT_TRUE(screen.answerDialog(QStringLiteral("行程有变")));
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialogAction("知道了") != nullptr; }));
    bool titled = false;
    for (OrvatAlertDialog *dialog : screen.window().findChildren<OrvatAlertDialog *>()) {
        auto *title = qobject_cast<QLabel *>(dialog->titleWidget());
        // Checks the title of a visible dialog only, and keeps a match found earlier in the loop.
        titled = titled || (dialog->isVisible() && title && title->text() == "操作未完成");
    }
    EXPECT_TRUE(titled);
    EXPECT_TRUE(screen.container().read(companionCommandsProvider).hasError());
    QTest::mouseClick(screen.dialogAction("知道了"), Qt::LeftButton);
    // The runner keeps its error while the dialog is open, and closing the dialog clears it.
    ASSERT_TRUE(screen.waitFor(
        [&] { return !screen.container().read(companionCommandsProvider).hasError(); }));
}

TEST(CompanionBookingDetailPageTest, RevokingAGrantSendsItsIdAsOneCheckedSegment)
{
    struct Case
    {
        const char *grantId;
        const char *path; // nothing sent when empty
    };
    // In the first case the space becomes %20 and the slash %2F, so "g 1/2" stays one path segment
    // instead of splitting into two. The second, "..", would climb to the parent path, so it is
    // refused before anything is sent.
    const Case cases[]{
        {"g 1/2", "/api/v1/companion/delegate-grants/g%201%2F2/revoke"},
        {"..", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.grantId);
        BookingScreen screen([&c](BookingWorld &w) {
            w.booking = test::companionBookingJson({{"status", "BOOKED"},
                                                    {"delegate_grant_id", c.grantId},
                                                    {"delegate_grant_version", 2},
                                                    {"allowed_actions", {"revoke_delegate"}}});
        });
        // Registered under the decoded path. The exact encoding is checked separately below,
        // through rawPath.
        screen.server.on("POST", QStringLiteral("/api/v1/companion/delegate-grants/g 1/2/revoke"),
                         FakeReply::envelope(json::object()));
        const int before = screen.server.requests().size();
        QTest::mouseClick(screen.panel()->button(CompanionBookingAction::RevokeDelegate),
                          Qt::LeftButton);
        ASSERT_TRUE(screen.waitFor([&] { return !screen.runnerBusy(); }));
        screen.settle();
        QList<RecordedRequest> posts;
        for (int i = before; i < screen.server.requests().size(); ++i)
            if (screen.server.requests()[i].method == "POST")
                posts.append(screen.server.requests()[i]);
        if (QByteArray(c.path).isEmpty()) {
            EXPECT_TRUE(posts.isEmpty());
            // The refusal still shows up as an error of the runner, so the tap does not vanish
            // silently.
            EXPECT_TRUE(screen.container().read(companionCommandsProvider).hasError());
        } else {
            ASSERT_EQ(posts.size(), 1);
            EXPECT_EQ(posts[0].rawPath, QString::fromLatin1(c.path));
            // This is the grant's own version, delegate_grant_version, and not the version of the
            // booking.
            EXPECT_EQ(posts[0].body, QByteArray(R"({"expected_version":2})"));
        }
    }
}

TEST(CompanionBookingDetailPageTest, F5AndAPullReloadAtOnce)
{
    BookingScreen screen;
    int reads = screen.reads();
    QTest::keyClick(screen.page(), Qt::Key_F5);
    ASSERT_TRUE(screen.waitFor([&] { return screen.reads() == reads + 1; }));
    // The first reload must end before the second trigger, or one read could stand for both.
    ASSERT_TRUE(screen.waitFor([&] { return !screen.bookingLoading(); }));
    reads = screen.reads();
    // Calls the handler directly instead of imitating the drag, so this covers what a pull does
    // and not how the gesture is recognised.
    screen.page()->scrollArea()->onRefresh(); // a full pull past the top
    ASSERT_TRUE(screen.waitFor([&] { return screen.reads() == reads + 1; }));
    EXPECT_FALSE(screen.page()->showsSpinner()); // the pull keeps its own mark
}

TEST(CompanionBookingDetailPageTest, TheReasonsAndNotesOfTheOtherPartyShowAsTyped)
{
    test::OutsideTextProbe probe;
    // nlohmann stores std::string, so the probe's markup is converted once here and turned back
    // into a QString for the comparison.
    const std::string written = probe.markup(QStringLiteral("临时有事")).toStdString();
    BookingScreen screen([&written](BookingWorld &w) {
        w.booking = test::companionBookingJson({{"status", "CANCELLED"},
                                                {"cancellation_reason", written},
                                                {"notes", written},
                                                {"product_title", written}});
        w.requests = {{{"id", "c1"},
                       {"booking_id", "7"},
                       {"status", "pending"},
                       {"version", 1},
                       {"reason", written}}};
    });
    ASSERT_TRUE(screen.page()->shownBooking());
    screen.settle();
    // Rendering the page makes the labels lay out their text, so markup taken as rich text would
    // try to open its picture now. It has to come before the probe is questioned.
    screen.page()->grab();
    QStringList texts;
    for (QLabel *label : screen.page()->findChildren<QLabel *>())
        texts << label->text();
    // The label must hold the markup letter for letter, tags included, behind the page's own
    // prefix.
    EXPECT_TRUE(texts.contains(QStringLiteral("取消原因：") + QString::fromStdString(written)))
        << texts.join(QLatin1Char('\n')).toStdString();
    // A QLabel left on its default setting guesses the format from the text and would render this
    // as rich text; that is why the labels themselves are checked besides their strings.
    EXPECT_EQ(probe.markupLabels(screen.page()), QStringList());
    EXPECT_EQ(probe.pictureOpenings(), 0);
}

} // namespace
} // namespace orvat
