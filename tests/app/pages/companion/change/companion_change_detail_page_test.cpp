// The trip change page against a loopback service: what the buyer and the
// service person each read, the records that must not show, which decisions
// each side gets, and what a decision sends.
#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/pages/companion/change/companion_change_detail_page.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/components/companion_order/companion_booking_fixture.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;

// The booking is read from v2 of the service, the change and its decisions from v1.
const QString kBooking = QStringLiteral("/api/v2/companion/bookings/7");
const QString kChange = QStringLiteral("/api/v1/companion/changes/c1");
const QString kDecisions = QStringLiteral("/api/v1/companion/changes/c1/decisions");
const QString kConfirm = QStringLiteral("/api/v1/companion/changes/c1/confirm");
const QString kChanges = QStringLiteral("/api/v1/companion/bookings/7/changes");
const QString kPage = QStringLiteral("/companion/bookings/7/changes/c1");

// The baseline is a change both sides have accepted and that costs the buyer 5000 minor units,
// ¥50.00, more, with confirm and pay open. Tests patch only the fields they are about.
json changeJson(const json &patch = json::object())
{
    json change = {{"id", "c1"},
                   {"version", 2},
                   {"booking_id", "7"},
                   {"status", "ready"},
                   {"reason", "想多玩一个小时"},
                   {"start_at", "2026-12-20T01:00:00Z"},
                   {"end_at", "2026-12-20T10:00:00Z"},
                   {"expires_at", "2026-12-17T07:30:00Z"},
                   {"created_at", "2026-12-16T07:30:00Z"},
                   {"buyer_accepted", true},
                   {"provider_accepted", true},
                   {"duration_minutes", 540},
                   {"difference_minor", 5000},
                   {"provider_delta_minor", 4000},
                   {"allowed_actions", {"confirm", "pay"}}};
    // The patch replaces whole top-level values: a patched allowed_actions drops the default list
    // instead of adding to it, and a null value leaves the key present but null.
    for (auto it = patch.begin(); it != patch.end(); ++it)
        change[it.key()] = it.value();
    return change;
}

// What the fake service knows. The handlers look here at each request, so a test can alter a field
// between two requests and the next answer follows it.
struct ChangeWorld
{
    json booking = test::companionBookingJson({{"status", "BOOKED"}});
    json change = changeJson();
    // Turns the read of the change into a 404 with code 40401; the booking is still answered.
    bool missing = false;
    // Decisions wait for the test's answer.
    bool holdDecision = false;
};

// Opens the change page on a fake service backed by a ChangeWorld and reads back what a user would
// see: texts, buttons, the snack bar and dialogs. Decisions posted to the service are counted per
// path.
class ChangeScreen : public test::RoutedPageScreen
{
public:
    // `prepare` runs before the page is opened, so the very first read already sees the altered
    // world. The final wait's result is dropped here, which is why tests assert shown()
    // themselves.
    explicit ChangeScreen(const std::function<void(ChangeWorld &)> &prepare = {},
                          const QString &location = kPage)
        : world(std::make_shared<ChangeWorld>())
    {
        if (prepare)
            prepare(*world);
        build(
            {},
            [](ProviderContainer &c) {
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/companion/bookings/:booking_id/changes/"
                                                 ":change_id"),
                          .builder = [&c](const RouteState &state) {
                              // Both parameters are dereferenced without a check because the
                              // pattern above names them, so a matched location has both.
                              return new CompanionChangeDetailPage(
                                  c, *state.pathParameter(QStringLiteral("booking_id")),
                                  *state.pathParameter(QStringLiteral("change_id")));
                          }}};
            },
            QSize(420, 900));
        // The handlers hold their own shared pointer, so the world outlives every handler that may
        // still read it, whatever order the screen's members go in.
        std::shared_ptr<ChangeWorld> shared = world;
        open(location, [this, shared] {
            server.on("GET", kBooking, [shared](const RecordedRequest &) {
                return FakeReply::envelope(shared->booking);
            });
            server.on("GET", kChange, [shared](const RecordedRequest &) {
                if (shared->missing)
                    return FakeReply::envelope(nullptr, 40401, QStringLiteral("变更不存在"), 404);
                return FakeReply::envelope(shared->change);
            });
            server.on("GET", kChanges, [shared](const RecordedRequest &) {
                return FakeReply::envelope({{"items", {shared->change}}, {"next_cursor", nullptr}});
            });
            const auto decide = [shared](const RecordedRequest &) {
                // A held request stays unanswered, and the version unchanged, until the test
                // releases it with a reply of its choice.
                if (shared->holdDecision)
                    return FakeReply::held();
                // Every answered decision raises the version, 2 to 3 for the first one, so a later
                // read differs from the record the decision was made on. The status stays as it
                // was.
                shared->change["version"] = shared->change["version"].get<int>() + 1;
                return FakeReply::envelope(shared->change);
            };
            server.on("POST", kDecisions, decide);
            server.on("POST", kConfirm, decide);
        });
        waitFor([this] { return shown(); });
    }

    CompanionChangeDetailPage *page() const
    {
        return test::RoutedPageScreen::page<CompanionChangeDetailPage>();
    }
    // The change and its booking are on screen (or one of them failed).
    bool shown() const
    {
        // An error on the change ends the wait by itself, because the booking is not read without
        // its change. Otherwise the booking view must exist and have left Loading, whether with
        // data or with an error of its own.
        if (!page())
            return false;
        const auto showing = page()->changeView()->showing();
        if (showing == CompanionAsyncView::Showing::Error)
            return true;
        return showing == CompanionAsyncView::Showing::Data && page()->bookingView() &&
               page()->bookingView()->showing() != CompanionAsyncView::Showing::Loading;
    }
    // Every visible text of the body, in order.
    QStringList texts() const
    {
        QStringList found;
        // The body is the content of the booking view, so the list is empty until the change has
        // loaded, and the scaffold's title and banner are not looked for here.
        QWidget *body = page()->bookingView() ? page()->bookingView()->content() : nullptr;
        if (!body)
            return found;
        for (auto *label : body->findChildren<QLabel *>())
            if (label->isVisibleTo(page()) && !label->text().isEmpty())
                found.append(label->text());
        return found;
    }
    bool shows(const QString &text) const { return texts().contains(text); }
    QStringList buttonTexts() const
    {
        QStringList found;
        QWidget *body = page()->bookingView() ? page()->bookingView()->content() : nullptr;
        if (body)
            for (auto *button : body->findChildren<QPushButton *>())
                if (button->isVisibleTo(page()))
                    found.append(button->text());
        return found;
    }
    QString snack() const
    {
        // No snack bar reads as an empty string, so a test can compare the message without a null
        // check.
        OrvatSnackBar *bar = OrvatSnackBar::current(page());
        return bar ? bar->message() : QString();
    }
    QAbstractButton *dialogAction(const QString &label)
    {
        // The search covers the window, not the page, since a dialog need not be a child of the
        // page. Buttons that are not visible are skipped, so a dialog that is closed but not yet
        // deleted does not count; null means no open dialog offers this label.
        for (OrvatAlertDialog *dialog : window().findChildren<OrvatAlertDialog *>())
            for (QWidget *action : dialog->actions()) {
                auto *button = qobject_cast<QAbstractButton *>(action);
                if (button && button->text() == label && button->isVisible())
                    return button;
            }
        return nullptr;
    }
    QString dialogTitle()
    {
        // The title is recognised by its closing full-width question mark. An empty result
        // therefore means that no visible dialog asks a question, which tests use to show that
        // nothing was opened.
        for (OrvatAlertDialog *dialog : window().findChildren<OrvatAlertDialog *>())
            if (dialog->isVisible())
                for (auto *label : dialog->findChildren<QLabel *>())
                    if (label->text().endsWith(QStringLiteral("？")))
                        return label->text();
        return {};
    }
    // Taps the decision and answers its dialog with `answer`.
    bool decide(CompanionChangeAction action, const QString &answer)
    {
        // False means that the page does not offer the action or that no dialog with this answer
        // came up. True says only that the dialog was answered; a caller that expects a request
        // must still wait for it.
        QPushButton *button = page()->button(action);
        if (!button)
            return false;
        button->click();
        if (!waitFor([&] { return dialogAction(answer) != nullptr; }))
            return false;
        dialogAction(answer)->click();
        settle();
        return true;
    }
    // Counts both endpoints, so zero proves that no decision was sent by either path.
    int posts() const { return server.count("POST", kDecisions) + server.count("POST", kConfirm); }

    std::shared_ptr<ChangeWorld> world;
};

TEST(CompanionChangeDetailPage, BuyerReadsTheChangeAndPaysTheDifferenceInTheApp)
{
    ChangeScreen screen;
    ASSERT_TRUE(screen.shown());
    EXPECT_EQ(screen.page()->findChild<CompanionScaffold *>()->title(),
              QStringLiteral("行程变更详情"));
    EXPECT_EQ(screen.page()->refreshButton()->accessibleName(), QStringLiteral("刷新变更"));
    // Times arrive in UTC and are shown in Beijing time, eight hours later: 01:00Z becomes 09:00
    // and 07:30Z becomes 15:30. The 5000 minor units read as ¥50.00.
    const QStringList expected{
        QStringLiteral("待购买人确认生效"),
        QStringLiteral(
            "双方同意后，由购买人确认最终费用；需要补款时，以平台核验付款后的结果为准。"),
        QStringLiteral("本次变更安排"),
        QStringLiteral("上海迪士尼一日陪玩"),
        QStringLiteral("开始时间 2026-12-20 09:00（北京时间）"),
        QStringLiteral("结束时间 2026-12-20 18:00（北京时间）"),
        QStringLiteral("服务时长 540分钟"),
        QStringLiteral("变更原因：想多玩一个小时"),
        QStringLiteral("有效至 2026-12-17 15:30（北京时间）"),
        QStringLiteral("费用变化"),
        QStringLiteral("需要补付 ¥50.00"),
        QStringLiteral("双方确认"),
        QStringLiteral("购买人：已同意"),
        QStringLiteral("服务人员：已同意"),
        QStringLiteral("申请时间 2026-12-16 15:30（北京时间）"),
        QStringLiteral("变更编号 c1"),
    };
    const QStringList texts = screen.texts();
    // Only presence is checked here, so the order of the lines and any further lines are left
    // open; the check below covers the one line that must be absent.
    for (const QString &text : expected)
        EXPECT_TRUE(texts.contains(text)) << text.toStdString();
    EXPECT_FALSE(screen.texts().join('\n').contains(QStringLiteral("本段约定报酬")))
        << "the buyer never reads the service person's pay";
    EXPECT_EQ(screen.buttonTexts(),
              QStringList({QStringLiteral("确认变更生效"), QStringLiteral("确认并支付差额")}));
    screen.settle();
    test::saveSnapshots(screen.window(), QStringLiteral("companion_change_buyer"));

    // Both go to the payment flow: no dialog, nothing posted.
    for (CompanionChangeAction action :
         {CompanionChangeAction::Pay, CompanionChangeAction::Confirm}) {
        // With a difference of 5000 to pay, even Confirm leads to the payment notice. When the
        // difference is zero or negative, Confirm asks and posts instead, as a later test shows.
        screen.page()->button(action)->click();
        screen.settle();
        EXPECT_EQ(screen.snack(), QStringLiteral("请在手机应用中使用微信或支付宝付款"));
        EXPECT_EQ(screen.dialogAction(QStringLiteral("确认")), nullptr);
        EXPECT_EQ(screen.posts(), 0);
    }
}

// The first three cases each break one link: the change's booking 8 against the route's 7, the
// change's id c2 against c1, and the booking's own id 8 against 7. In the fourth the ids agree and
// the viewer's role alone is refused.
TEST(CompanionChangeDetailPage, ARecordThatIsNotTheRoutesShowsOnlyItsRefusal)
{
    struct Case
    {
        const char *name;
        json changePatch;
        json bookingPatch;
        QString location;
        QString refusal;
    };
    const QString elsewhere = QStringLiteral("变更记录不存在或不属于当前订单");
    const QList<Case> cases{
        {"another order's change", {{"booking_id", "8"}}, json::object(), kPage, elsewhere},
        {"another change than asked", {{"id", "c2"}}, json::object(), kPage, elsewhere},
        {"the service sent another order", json::object(), {{"id", "8"}}, kPage, elsewhere},
        {"an on-site contact",
         json::object(),
         {{"viewer_role", "delegate"}},
         kPage,
         QStringLiteral("当前身份不可查看该变更记录")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChangeScreen screen(
            [&c](ChangeWorld &w) {
                w.change = changeJson(c.changePatch);
                w.booking = test::companionBookingJson(c.bookingPatch);
                // Status and actions are set after the patches, so every case has a booked order
                // and all four decisions allowed. The refusal then cannot be put down to a lack of
                // permitted actions.
                w.booking["status"] = "BOOKED";
                w.change["allowed_actions"] = {"accept", "reject", "confirm", "pay"};
            },
            c.location);
        ASSERT_TRUE(screen.shown());
        // Comparing the whole list, not just looking for the refusal, shows that no text of the
        // record is left visible beside it.
        EXPECT_EQ(screen.texts(), QStringList({c.refusal}));
        EXPECT_TRUE(screen.buttonTexts().isEmpty());
    }
}

TEST(CompanionChangeDetailPage, TheServicePersonDecidesButNeverConfirmsOrPays)
{
    ChangeScreen screen([](ChangeWorld &w) {
        w.booking = test::companionBookingJson({{"status", "BOOKED"}, {"viewer_role", "provider"}});
        // The service lists all four actions on purpose, and in a different order from the buttons
        // expected below. The page itself must drop pay and confirm for this role and put accept
        // before reject.
        w.change = changeJson({{"status", "pending"},
                               {"provider_accepted", false},
                               {"difference_minor", -2000},
                               {"provider_delta_minor", -1500},
                               {"allowed_actions", {"pay", "confirm", "reject", "accept"}}});
    });
    ASSERT_TRUE(screen.shown());
    EXPECT_TRUE(screen.shows(QStringLiteral("本段约定报酬变化 -¥15.00")));
    EXPECT_TRUE(screen.shows(QStringLiteral("服务人员：待确认")));
    EXPECT_EQ(screen.buttonTexts(),
              QStringList({QStringLiteral("同意变更"), QStringLiteral("拒绝变更")}));
    EXPECT_EQ(screen.page()->button(CompanionChangeAction::Confirm), nullptr);
    EXPECT_EQ(screen.page()->button(CompanionChangeAction::Pay), nullptr);
    // The buyer's -2000 would read as an expected refund; the service person sees only their own
    // -1500 as -¥15.00.
    const QString all = screen.texts().join('\n');
    EXPECT_FALSE(all.contains(QStringLiteral("预计退差")))
        << "the buyer's cost line is the buyer's";
    screen.settle();
    test::saveSnapshots(screen.window(), QStringLiteral("companion_change_provider"));

    // A tap by another way than the button does nothing either.
    screen.page()->act(CompanionChangeAction::Confirm);
    screen.settle();
    EXPECT_EQ(screen.dialogTitle(), QString());

    ASSERT_TRUE(screen.decide(CompanionChangeAction::Accept, QStringLiteral("确认")));
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kDecisions) == 1; }));
    // The body is compared byte by byte, so field order counts too. The 2 is the version the page
    // has read, which tells the service which state the decision was made on.
    const RecordedRequest sent = screen.server.requestsTo("POST", kDecisions).first();
    EXPECT_EQ(sent.body, QByteArray(R"({"expected_version":2,"decision":"accept"})"));
    EXPECT_TRUE(sent.header("idempotency-key").has_value());
}

// Zero takes the plus sign, and 2550 minor units give +¥25.50. A null delta yields no line at all.
TEST(CompanionChangeDetailPage, AProviderDeltaReadsWithItsSignAndAbsentShowsOnlyTheTitle)
{
    struct Case
    {
        json delta;
        QString line; // empty: none
    };
    for (const Case &c : QList<Case>{{-1500, QStringLiteral("本段约定报酬变化 -¥15.00")},
                                     {0, QStringLiteral("本段约定报酬变化 +¥0.00")},
                                     {2550, QStringLiteral("本段约定报酬变化 +¥25.50")},
                                     {nullptr, QString()}}) {
        SCOPED_TRACE(c.delta.dump());
        const CompanionChange change =
            CompanionChange::fromJson(changeJson({{"provider_delta_minor", c.delta}}));
        // A missing line is folded into the empty string, so one QString per case can express both
        // outcomes.
        EXPECT_EQ(companionChangeProviderDelta(change).value_or(QString()), c.line);
    }
}

// Checks the label function directly on parsed records, without a page or a service. The wording
// depends on the status, the sign of the difference, the allowed actions and the order's workflow.
TEST(CompanionChangeDetailPage, TheCostLineFollowsTheStatusAndTheDifference)
{
    struct Case
    {
        const char *status;
        qint64 difference;
        QStringList actions;
        QString workflow;
        QString line;
    };
    const QString scheduled = QStringLiteral("scheduled_service_v1");
    const QString other = QStringLiteral("other_workflow_v1");
    // A payment is called due only when the status is ready, pay is allowed and the workflow is
    // the scheduled one; the three rows after that one each remove one condition and fall back to
    // a proposed increase. Committed changes read as done, rejected, expired and cancelled ones as
    // formerly planned, and an unknown status gets a neutral line with a sign.
    const QList<Case> cases{
        {"ready", 0, {"pay"}, scheduled, QStringLiteral("本次费用无变化")},
        {"committed", 5000, {}, scheduled, QStringLiteral("本次费用已增加 ¥50.00")},
        {"committed", -5000, {}, scheduled, QStringLiteral("本次费用已减少 ¥50.00")},
        {"rejected", 5000, {}, scheduled, QStringLiteral("原拟增加费用 ¥50.00")},
        {"expired", -5000, {}, scheduled, QStringLiteral("原拟减少费用 ¥50.00")},
        {"cancelled", 1, {}, scheduled, QStringLiteral("原拟增加费用 ¥0.01")},
        {"ready", 5000, {"pay"}, scheduled, QStringLiteral("需要补付 ¥50.00")},
        {"ready", 5000, {}, scheduled, QStringLiteral("拟增加费用 ¥50.00")},
        {"ready", 5000, {"pay"}, other, QStringLiteral("拟增加费用 ¥50.00")},
        {"pending", 5000, {"pay"}, scheduled, QStringLiteral("拟增加费用 ¥50.00")},
        {"pending", -1500, {}, scheduled, QStringLiteral("预计退差 ¥15.00")},
        {"ready", -1500, {"confirm"}, scheduled, QStringLiteral("预计退差 ¥15.00")},
        {"weird", 5000, {}, scheduled, QStringLiteral("本次费用变化 +¥50.00")},
        {"weird", -5000, {}, scheduled, QStringLiteral("本次费用变化 -¥50.00")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + std::to_string(c.difference));
        // Starting from an explicit array keeps a case without actions as [] in the record; a
        // default json value would be null.
        json actions = json::array();
        for (const QString &action : c.actions)
            actions.push_back(action.toStdString());
        const CompanionChange change =
            CompanionChange::fromJson(changeJson({{"status", c.status},
                                                  {"difference_minor", c.difference},
                                                  {"allowed_actions", actions}}));
        const CompanionBooking booking =
            test::companionBooking({{"workflow", c.workflow.toStdString()}});
        EXPECT_EQ(companionChangeCostLabel(change, booking), c.line);
    }
}

TEST(CompanionChangeDetailPage, ConfirmingWithoutExtraCostAsksThenPostsConfirmWithoutDecision)
{
    // Zero and a refund of ¥15.00 are the two cases with nothing to pay, so both must take the
    // path through the dialog. The refund notice is expected for the negative one.
    for (const qint64 difference : {qint64(0), qint64(-1500)}) {
        SCOPED_TRACE(difference);
        ChangeScreen screen([difference](ChangeWorld &w) {
            w.change =
                changeJson({{"difference_minor", difference}, {"allowed_actions", {"confirm"}}});
        });
        ASSERT_TRUE(screen.shown());
        if (difference < 0) {
            EXPECT_TRUE(screen.shows(
                QStringLiteral("双方同意并确认生效后才安排原路退差，到账结果以退款记录为准。")));
        }
        // "返回" leaves everything as it was.
        ASSERT_TRUE(screen.decide(CompanionChangeAction::Confirm, QStringLiteral("返回")));
        EXPECT_EQ(screen.posts(), 0);

        // Taken before the tap, so that the read after the decision can be told from those of the
        // first load.
        const int reads = screen.server.count("GET", kChange);
        // The steps of decide() are spelled out here because the title has to be read while the
        // dialog is still open.
        screen.page()->button(CompanionChangeAction::Confirm)->click();
        ASSERT_TRUE(screen.waitFor([&] { return !screen.dialogTitle().isEmpty(); }));
        EXPECT_EQ(screen.dialogTitle(), QStringLiteral("确认变更生效？"));
        screen.dialogAction(QStringLiteral("确认"))->click();
        ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kConfirm) == 1; }));
        // The confirm path already says what is decided, so the body carries the version alone.
        EXPECT_EQ(screen.server.requestsTo("POST", kConfirm).first().body,
                  QByteArray(R"({"expected_version":2})"));
        EXPECT_EQ(screen.server.count("POST", kDecisions), 0);
        // The change, the order's list and the order are read again.
        ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kChange) > reads; }));
        // The first load accounts for one read of the booking, so a second one shows the refresh.
        EXPECT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kBooking) >= 2; }));
    }
}

TEST(CompanionChangeDetailPage, ARefusedDecisionShowsInTheBannerAndTheRecordIsReadAgain)
{
    ChangeScreen screen([](ChangeWorld &w) {
        w.change = changeJson({{"status", "pending"},
                               {"buyer_accepted", false},
                               {"allowed_actions", {"accept", "reject"}}});
        // Holding the reply keeps the decision in flight, which gives the test time to look at the
        // page while it is being sent.
        w.holdDecision = true;
    });
    ASSERT_TRUE(screen.shown());
    // The order page's list of changes, as if it were open below.
    const ProviderSubscription list = screen.container().listen(
        companionChangesProvider(QStringLiteral("7")), [](const auto &, const auto &) {});
    screen.container().read(companionChangesProvider(QStringLiteral("7")));
    // The first read of the list must be in before the decision, so that a count of 2 at the end
    // stands for the refresh.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kChanges) == 1; }));
    ASSERT_TRUE(screen.decide(CompanionChangeAction::Reject, QStringLiteral("确认")));
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    EXPECT_EQ(screen.server.requestsTo("POST", kDecisions).first().body,
              QByteArray(R"({"expected_version":2,"decision":"reject"})"));
    // While it is sent, no decision can be started.
    EXPECT_FALSE(screen.page()->button(CompanionChangeAction::Accept)->isEnabled());
    EXPECT_FALSE(screen.page()->button(CompanionChangeAction::Reject)->isEnabled());
    // act() goes past the disabled button, so the page has to refuse a second decision itself
    // while the first is pending.
    screen.page()->act(CompanionChangeAction::Accept);
    screen.settle();
    EXPECT_EQ(screen.dialogTitle(), QString());

    // The refusal must trigger a fresh read just as a success does: the decision carried version
    // 2, and without new data another try would send that same version again.
    const int reads = screen.server.count("GET", kChange);
    screen.server.release(
        FakeReply::envelope(nullptr, 40904, QStringLiteral("订单状态已变化，请刷新后重试"), 409));
    auto *scaffold = screen.page()->findChild<CompanionScaffold *>();
    ASSERT_TRUE(screen.waitFor([&] {
        // The banner repeats the service's own message word for word.
        return scaffold->errorBannerText() == QStringLiteral("订单状态已变化，请刷新后重试");
    }));
    EXPECT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kChange) > reads; }));
    EXPECT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kChanges) == 2; }));
}

// Unlike a record that is refused, this one stays readable: the change number is shown beside the
// notice, and only the decisions are gone.
TEST(CompanionChangeDetailPage, AnOrderOfAnotherWorkflowShowsTheRecordWithoutDecisions)
{
    ChangeScreen screen([](ChangeWorld &w) {
        w.booking =
            test::companionBookingJson({{"status", "BOOKED"}, {"workflow", "other_workflow_v1"}});
        // All four actions are allowed, so it is the workflow that removes the buttons, not the
        // service's list.
        w.change = changeJson({{"allowed_actions", {"accept", "reject", "confirm", "pay"}}});
    });
    ASSERT_TRUE(screen.shown());
    EXPECT_TRUE(
        screen.shows(QStringLiteral("当前版本暂不支持此类订单的变更操作，仅可查看已有记录。")));
    EXPECT_TRUE(screen.shows(QStringLiteral("变更编号 c1")));
    EXPECT_TRUE(screen.buttonTexts().isEmpty());
}

TEST(CompanionChangeDetailPage, ALoadFailureShowsInItsViewAndRetryReadsAgain)
{
    ChangeScreen screen([](ChangeWorld &w) { w.missing = true; });
    // shown() also accepts an error, so the constructor's wait ends here although there is no body
    // yet.
    ASSERT_EQ(screen.page()->changeView()->showing(), CompanionAsyncView::Showing::Error);
    EXPECT_EQ(screen.server.count("GET", kBooking), 0) << "the order waits for its change";
    // The world is changed before the tap because the handler looks at it when the new request
    // arrives.
    screen.world->missing = false;
    screen.page()->changeView()->retryButton()->click();
    // shown() alone could still be true from the old error, so the wait also asks for a line that
    // only the loaded record has.
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.shown() && screen.shows(QStringLiteral("变更编号 c1")); }));
}

} // namespace
} // namespace orvat
