// The replacement list and detail against a loopback service: what each reads,
// the three-valued confirmations, the actions each side gets, the handover
// code check that sends nothing, the buyer's code, and what a decision sends.
#include "app/api/companion/companion_commands.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_badge.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion/companion_text_dialog.h"
#include "app/components/companion_sections/companion_record_async.h"
#include "app/components/companion_sections/companion_record_field.h"
#include "app/pages/companion/replacements/companion_replacement_detail_page.h"
#include "app/pages/companion/replacements/companion_replacements_page.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;

// ReplacementScreen registers its replies under these exact strings, and the tests count requests
// by them. The ids in them must stay equal to the defaults in replacementJson: r1 is its "id" and
// 7 its "booking_id".
const QString kDetail = QStringLiteral("/api/v1/companion/replacement-offers/r1");
const QString kDecisions = QStringLiteral("/api/v1/companion/replacement-offers/r1/decisions");
const QString kHandover = QStringLiteral("/api/v1/companion/replacement-offers/r1/handover");
// The code belongs to the booking, not to the replacement, so its path carries booking 7. The
// request therefore has to name the replacement in its body and send the booking's version.
const QString kCode = QStringLiteral("/api/v1/companion/bookings/7/confirmation-code");
// The list is read here when the location has no booking_id; with booking_id=7 it is read from
// kOfBooking.
const QString kOffers = QStringLiteral("/api/v1/companion/provider/replacement-offers");
const QString kOfBooking = QStringLiteral("/api/v1/companion/bookings/7/replacement-offers");

// Builds a "ready" offer as the new service person sees it, then lays `patch` over it. The merge
// is one level deep: a patched key replaces the whole old value. A null in the patch is stored as
// a null, so a test that needs a key to be absent has to erase it from the result.
json replacementJson(const json &patch = json::object())
{
    // The values are picked to tell cases apart. "version" is 3 and "booking_version" 9, so a
    // request body that carries the wrong one fails its comparison. One acceptance is the boolean
    // true and the other the number 1, which must both read as confirmed. Times are UTC and the
    // pages show Beijing time, eight hours later: 05:00Z reads as 13:00. The income is in
    // hundredths, so 34000 reads as ¥340.00.
    json r = {{"id", "r1"},
              {"version", 3},
              {"booking_version", 9},
              {"booking_id", "7"},
              {"provider_name", "小周"},
              {"old_provider_name", "小林"},
              {"booking_status", "IN_SERVICE"},
              {"location_name", "上海迪士尼度假区"},
              {"status", "ready"},
              {"product_title", "迪士尼乐园一日同游"},
              {"rules", "新服务人员到场并核验交接码后接续服务。"},
              {"buyer_accepted", true},
              {"provider_accepted", 1},
              {"expires_at", "2026-12-17T07:30:00Z"},
              {"adults", 2},
              {"children", 1},
              {"new_provider_income_minor", 34000},
              {"start_at", "2026-12-20T05:00:00Z"},
              {"end_at", "2026-12-20T09:00:00Z"},
              {"allowed_actions", {"handover", "reject"}},
              {"viewer_role", "new_provider"},
              {"service_type", "shanghai_disney"}};
    for (auto it = patch.begin(); it != patch.end(); ++it)
        r[it.key()] = it.value();
    return r;
}

// What the loopback service knows. The test and the request handlers share one instance, so a
// change made between two requests shows up in the next reply.
struct World
{
    // Not constant during a test: a successful POST to the decisions or handover path raises its
    // "version".
    json replacement = replacementJson();
    json list = json::array();
    // Makes the detail request answer HTTP 404 with envelope code 40401. The other paths don't
    // look at it.
    bool missing = false;
};

// Shows every visible label text under `root`, in order.
QStringList labelTexts(const QWidget *root, const QWidget *page)
{
    // A null root gives an empty list, so a view that has no content yet reads as having no texts.
    QStringList found;
    if (!root)
        return found;
    // isVisibleTo(page) asks whether the label would show if the page itself were shown. Labels
    // inside a hidden section are left out, while the state of the widgets above the page has no
    // influence.
    for (auto *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(page) && !label->text().isEmpty())
            found.append(label->text());
    return found;
}

// Opens one location of the replacement pages in a routed window whose service answers from a
// World. Tests first wait with detailShown() or listShown(), then read texts, fields and buttons
// through the helpers, and finally compare the requests the server recorded. The helpers that read
// a page dereference it, so calling them before that wait would use a null pointer.
class ReplacementScreen : public test::RoutedPageScreen
{
public:
    explicit ReplacementScreen(const QString &location,
                               const std::function<void(World &)> &prepare = {})
        : world(std::make_shared<World>())
    {
        // Has to run before open(), because opening the page sends the first read and that reply
        // must already hold the test's changes.
        if (prepare)
            prepare(*world);
        build(
            {},
            [](ProviderContainer &c) {
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/companion/replacements/:replacement_id"),
                          .builder =
                              [&c](const RouteState &state) {
                                  // The parameter is dereferenced unchecked because the route's
                                  // own pattern contains :replacement_id, so a match supplies it.
                                  return new CompanionReplacementDetailPage(
                                      c, *state.pathParameter(QStringLiteral("replacement_id")));
                              }},
                    Route{.path = QStringLiteral("/companion/replacements"),
                          .builder = [&c](const RouteState &state) {
                              // A location without booking_id hands the page an empty string,
                              // which selects the provider's own list instead of one booking's.
                              return new CompanionReplacementsPage(
                                  c, state.queryParameter(QStringLiteral("booking_id"))
                                         .value_or(QString()));
                          }}};
            },
            QSize(420, 900));
        // The handlers capture this copy of the pointer rather than `this`, so they share
        // ownership of the World and don't reach it through the screen.
        std::shared_ptr<World> shared = world;
        open(location, [this, shared] {
            // `missing` is looked at on each request, not once at registration, so a test may also
            // flip it while the page is open.
            server.on("GET", kDetail, [shared](const RecordedRequest &) {
                if (shared->missing)
                    return FakeReply::envelope(nullptr, 40401, QStringLiteral("记录不存在"), 404);
                return FakeReply::envelope(shared->replacement);
            });
            // One reply serves both list paths. It names a next cursor even for an empty or short
            // list, so a page that followed cursors would show up as extra requests in the counts.
            const auto list = [shared](const RecordedRequest &) {
                return FakeReply::envelope({{"items", shared->list}, {"next_cursor", "more"}});
            };
            server.on("GET", kOffers, list);
            server.on("GET", kOfBooking, list);
            // Mimics the service accepting a write: the version goes up, for example from 3 to 4,
            // and the changed record is returned. The status stays as it was, so a later read
            // still shows the old one. The record must hold an integer "version", as get<int>()
            // throws on a null. The body isn't inspected, so any check of a typed code has to come
            // from the page.
            const auto bump = [shared](const RecordedRequest &) {
                shared->replacement["version"] = shared->replacement["version"].get<int>() + 1;
                return FakeReply::envelope(shared->replacement);
            };
            server.on("POST", kDecisions, bump);
            server.on("POST", kHandover, bump);
            // A fixed code with its own expiry, separate from the offer's "expires_at". 05:10Z is
            // what the dialog shows as 13:10.
            server.on("POST", kCode, [](const RecordedRequest &) {
                return FakeReply::envelope(
                    {{"code", "204816"}, {"expires_at", "2026-12-20T05:10:00Z"}});
            });
        });
    }

    CompanionReplacementDetailPage *detail() const
    {
        return page<CompanionReplacementDetailPage>();
    }
    CompanionReplacementsPage *list() const { return page<CompanionReplacementsPage>(); }
    // Waits for the page to exist and to leave its loading state. An error counts as shown too,
    // which the missing-record test relies on, so a true result doesn't mean that a record was
    // read.
    bool detailShown()
    {
        return waitFor([this] {
            return detail() &&
                   detail()->detailView()->showing() != CompanionAsyncView::Showing::Loading;
        });
    }
    // Like detailShown(), this is also satisfied by an error or by an empty list; the test has to
    // check which one it got.
    bool listShown()
    {
        return waitFor([this] {
            return list() && list()->listView()->showing() != CompanionAsyncView::Showing::Loading;
        });
    }
    QStringList detailTexts() const
    {
        return labelTexts(detail()->detailView()->content(), detail());
    }
    // The labels and the status badges of the list, in order.
    QStringList listTexts() const
    {
        // All label texts come first and the badge labels are appended after them, so a badge's
        // position here says nothing about the card it sits on. Tests look for texts by content,
        // not by index.
        QStringList texts = labelTexts(list()->listView()->content(), list());
        if (QWidget *content = list()->listView()->content())
            for (auto *badge : content->findChildren<CompanionBadge *>())
                texts.append(badge->label());
        return texts;
    }
    QString field(const QString &label) const
    {
        for (auto *f : detail()->findChildren<CompanionRecordField *>())
            if (f->label() == label && f->isVisibleTo(detail()))
                return f->value();
        return QStringLiteral("<none>");
    }
    // Looks under the view's content, not the whole page, so buttons in the surrounding scaffold
    // aren't counted. The order is that of the child widgets, and tests compare it exactly.
    QStringList buttonTexts() const
    {
        QStringList found;
        if (QWidget *body = detail()->detailView()->content())
            for (auto *button : body->findChildren<QPushButton *>())
                if (button->isVisibleTo(detail()))
                    found.append(button->text());
        return found;
    }
    QString snack() const
    {
        // The detail page is asked first and the list is used when there is no detail. The cast
        // gives both branches of the conditional a common type, since the two pages are unrelated
        // classes. With no bar up the message is an empty string.
        OrvatSnackBar *bar =
            OrvatSnackBar::current(detail() ? static_cast<QWidget *>(detail()) : list());
        return bar ? bar->message() : QString();
    }
    // Hidden dialogs are skipped, so one that was closed but still exists as a child of the window
    // isn't taken for the open one.
    OrvatAlertDialog *openDialog()
    {
        for (OrvatAlertDialog *dialog : window().findChildren<OrvatAlertDialog *>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // Gives null while no dialog is open or the open one has no visible button with that label.
    // That lets waitFor() poll it as a condition, covering both the dialog's arrival and its
    // content.
    QAbstractButton *dialogAction(const QString &label)
    {
        if (OrvatAlertDialog *dialog = openDialog())
            for (QWidget *action : dialog->actions()) {
                auto *button = qobject_cast<QAbstractButton *>(action);
                if (button && button->text() == label && button->isVisible())
                    return button;
            }
        return nullptr;
    }
    QStringList dialogTexts()
    {
        OrvatAlertDialog *dialog = openDialog();
        QStringList found;
        // isVisible() is stricter than the isVisibleTo() used for pages: the label and all its
        // ancestors, window included, must really be shown.
        if (dialog)
            for (auto *label : dialog->findChildren<QLabel *>())
                if (label->isVisible() && !label->text().isEmpty())
                    found.append(label->text());
        return found;
    }
    // Taps "验证并接续服务" and types `code` into its dialog.
    void enterCode(const QString &code)
    {
        // Clicks the page's own button, so the path under test includes opening the dialog. The
        // button has to exist, which needs "handover" among the allowed actions.
        detail()->button(CompanionReplacementAction::Handover)->click();
        CompanionTextDialog *dialog = nullptr;
        // ASSERT_TRUE returns from the enclosing function, which is why this helper returns void.
        // If the dialog doesn't appear, the helper stops here and the failure is recorded, but the
        // calling test goes on with its next line.
        ASSERT_TRUE(waitFor([&] {
            for (auto *shown : window().findChildren<CompanionTextDialog *>())
                if (shown->isVisible())
                    dialog = shown;
            return dialog != nullptr;
        }));
        dialog->setText(code);
        dialog->confirmButton()->click();
        settle();
    }

    // Public so that a test can change the service's data after the page has opened.
    std::shared_ptr<World> world;
};

// Uses the unpatched record: both sides have accepted, the viewer is the new service person, and
// the pay is present.
TEST(CompanionReplacementDetailPage, TheNewServicePersonReadsTheSegmentAndItsPay)
{
    ReplacementScreen screen(QStringLiteral("/companion/replacements/r1"));
    ASSERT_TRUE(screen.detailShown());
    EXPECT_EQ(screen.detail()->findChild<CompanionScaffold *>()->title(),
              QStringLiteral("替换详情"));
    EXPECT_EQ(screen.detail()->refreshButton()->accessibleName(), QStringLiteral("刷新替换详情"));
    const QStringList texts = screen.detailTexts();
    // Looked up by content because these texts have no field label of their own to ask for; the
    // labelled rows are read through field() below.
    for (const QString &text :
         {QStringLiteral("等待现场交接"),
          QStringLiteral("双方已确认方案，原服务人员继续履约，现场交接后才切换。"),
          QStringLiteral("已确认"), QStringLiteral("¥340.00"),
          QStringLiteral("新服务人员到场并核验交接码后接续服务。"),
          QStringLiteral("到约定交接时间后请刷新状态，在新人员到场后核验交接码；提前确认方案不会"
                         "结束当前服务。")})
        EXPECT_TRUE(texts.contains(text)) << text.toStdString();
    EXPECT_EQ(screen.field(QStringLiteral("替换记录编号")), QStringLiteral("r1"));
    EXPECT_EQ(screen.field(QStringLiteral("关联预约编号")), QStringLiteral("7"));
    EXPECT_EQ(screen.field(QStringLiteral("服务地点")), QStringLiteral("上海迪士尼度假区"));
    // 05:00Z to 09:00Z becomes 13:00 to 17:00 in Beijing time, both ends written with their date
    // on separate lines.
    EXPECT_EQ(screen.field(QStringLiteral("拟承接服务时间")),
              QStringLiteral("2026-12-20 13:00（北京时间）\n至 2026-12-20 17:00（北京时间）"));
    EXPECT_EQ(screen.field(QStringLiteral("服务人数")), QStringLiteral("2位成人 · 1位儿童"));
    EXPECT_EQ(screen.field(QStringLiteral("原服务人员")), QStringLiteral("小林"));
    EXPECT_EQ(screen.field(QStringLiteral("新服务人员")), QStringLiteral("小周"));
    EXPECT_EQ(screen.field(QStringLiteral("现场交接有效至")),
              QStringLiteral("2026-12-17 15:30（北京时间）"));
    // The comparison covers order and count, so an extra action fails it as well. "reject" reads
    // as a withdrawal here because the offer is already "ready".
    EXPECT_EQ(screen.buttonTexts(),
              QStringList({QStringLiteral("验证并接续服务"), QStringLiteral("撤回人员替换")}));
    screen.settle();
    test::saveSnapshots(screen.window(), QStringLiteral("companion_replacement_new_provider"));
}

// Pins three readings of an acceptance flag: true or 1 is confirmed, an absent flag is still to be
// synced, and any other value tried here, false or 2, is awaiting confirmation. Folding the absent
// case into false would tell the viewer that someone hasn't agreed when the service didn't say.
TEST(CompanionReplacementDetailPage, ConfirmationsAndNamesReadAsTheServiceSentThem)
{
    struct Case
    {
        const char *name;
        json patch;
        QString buyerRow;
        QString newName;
    };
    const QList<Case> cases{
        {"no buyer flag",
         {{"buyer_accepted", nullptr}},
         QStringLiteral("待同步"),
         QStringLiteral("小周")},
        {"the number 1", {{"buyer_accepted", 1}}, QStringLiteral("已确认"), QStringLiteral("小周")},
        {"false", {{"buyer_accepted", false}}, QStringLiteral("待确认"), QStringLiteral("小周")},
        {"the number 2", {{"buyer_accepted", 2}}, QStringLiteral("待确认"), QStringLiteral("小周")},
        {"the older name key",
         {{"provider_name", nullptr}, {"new_provider_name", "小吴"}},
         QStringLiteral("已确认"),
         QStringLiteral("小吴")},
        {"no name", {{"provider_name", ""}}, QStringLiteral("已确认"), QStringLiteral("待确认")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        json object = replacementJson(c.patch);
        // A patch can't express absence, since the merge stores its null as a value. The null in
        // the first case is therefore only a marker, turned into a missing key here.
        if (c.patch.contains("buyer_accepted") && c.patch["buyer_accepted"].is_null())
            object.erase("buyer_accepted");
        const CompanionReplacement r = CompanionReplacement::fromJson(object);
        EXPECT_EQ(companionReplacementConfirmation(r.buyerAccepted), c.buyerRow);
        // The model leaves an unknown name empty and the placeholder is supplied by whoever shows
        // it; this line does it for the table. The page's own placeholder is checked in the list
        // test.
        EXPECT_EQ(r.newProviderName.isEmpty() ? QStringLiteral("待确认") : r.newProviderName,
                  c.newName);
    }
    // On the page: the buyer row's accessible text says which state it is in.
    ReplacementScreen screen(QStringLiteral("/companion/replacements/r1"),
                             [](World &w) { w.replacement.erase("buyer_accepted"); });
    ASSERT_TRUE(screen.detailShown());
    QStringList rows;
    // The rows are found by accessible name, so any widget type will do. Comparing the whole list
    // also fixes that there is one row per side, the buyer's first.
    for (auto *row : screen.detail()->findChildren<QWidget *>())
        if (row->accessibleName().startsWith(QStringLiteral("购买人确认：")) ||
            row->accessibleName().startsWith(QStringLiteral("新人员确认：")))
            rows << row->accessibleName();
    EXPECT_EQ(rows, QStringList({QStringLiteral("购买人确认：待同步"),
                                 QStringLiteral("新人员确认：已确认")}));
}

// Calls the model and its text functions directly, without a page. "ready" is the status whose
// explanation depends on the booking: with no booking status it says the original person carries
// on, while for a COMPLETED booking that would be untrue and a neutral text is used. "paused"
// plays a status the client doesn't know and must fall back to asking for a refresh.
TEST(CompanionReplacementDetailPage, StatusesLabelAndExplainThemselves)
{
    struct Case
    {
        QString status;
        QString bookingStatus;
        QString label;
        QString explanation;
    };
    const QList<Case> cases{
        {"ready", "", "等待现场交接", "双方已确认方案，原服务人员继续履约，现场交接后才切换。"},
        {"ready", "COMPLETED", "等待现场交接",
         "方案已确认，请核对最新服务安排，交接操作以当前可用按钮为准。"},
        {"committed", "IN_SERVICE", "替换已完成", "本次人员替换已生效。"},
        {"pending", "IN_SERVICE", "等待双方确认", "购买人和新服务人员分别确认后，方案才能继续。"},
        {"rejected", "", "替换已撤回", "本次替换已被拒绝或撤回，未承接的时段已释放。"},
        {"expired", "", "替换已失效", "本次替换未在有效时间内完成，不能继续确认。"},
        {"cancelled", "", "替换已取消", "本次替换已取消，请以有效服务安排为准。"},
        {"paused", "", "替换状态待核验", "请刷新确认最新替换状态。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status.toStdString() + " " + c.bookingStatus.toStdString());
        const CompanionReplacement r = CompanionReplacement::fromJson(
            replacementJson({{"status", c.status.toStdString()},
                             {"booking_status", c.bookingStatus.toStdString()}}));
        EXPECT_EQ(companionReplacementStatus(r.status), c.label);
        EXPECT_EQ(companionReplacementExplanation(r), c.explanation);
    }
}

TEST(CompanionReplacementDetailPage, AHandoverCodeMustBeSixDigitsBeforeAnythingIsSent)
{
    ReplacementScreen screen(QStringLiteral("/companion/replacements/r1"));
    ASSERT_TRUE(screen.detailShown());
    // The two inputs fail for different reasons: "12345" is one digit short, while "12a456" has
    // the right length but holds a letter. A check of the length alone would let the second
    // through.
    for (const QString &typed : {QStringLiteral("12345"), QStringLiteral("12a456")}) {
        SCOPED_TRACE(typed.toStdString());
        screen.enterCode(typed);
        EXPECT_TRUE(screen.waitFor(
            [&] { return screen.snack() == QStringLiteral("请输入6位现场交接码"); }));
        EXPECT_EQ(screen.server.count("POST", kHandover), 0);
    }
    screen.enterCode(QStringLiteral("204816"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kHandover) == 1; }));
    const RecordedRequest sent = screen.server.requestsTo("POST", kHandover).first();
    // Compared byte for byte, so key order and spacing count. The version is the 3 the page had
    // read, not the 4 the service moves to on accepting the request.
    EXPECT_EQ(sent.body, QByteArray(R"({"expected_version":3,"code":"204816"})"));
    // Checks that the header is sent; its value isn't fixed by the test.
    EXPECT_TRUE(sent.header("idempotency-key").has_value());
    EXPECT_TRUE(screen.waitFor(
        [&] { return screen.snack() == QStringLiteral("交接已确认，请在服务订单查看当前安排"); }));
    // The detail is read again after the handover.
    EXPECT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kDetail) >= 2; }));
}

TEST(CompanionReplacementDetailPage, TheBuyerShowsTheCodeOnlyWithTheBookingVersion)
{
    // Turns the default record into the buyer's view. The pay is erased instead of set to null,
    // and its row must then be gone.
    ReplacementScreen screen(QStringLiteral("/companion/replacements/r1"), [](World &w) {
        w.replacement["allowed_actions"] = {"reject", "handover_code"};
        w.replacement.erase("new_provider_income_minor");
        w.replacement["viewer_role"] = "buyer";
    });
    ASSERT_TRUE(screen.detailShown());
    EXPECT_EQ(screen.buttonTexts(),
              QStringList({QStringLiteral("出示现场交接码"), QStringLiteral("撤回人员替换")}));
    EXPECT_FALSE(screen.detailTexts().contains(QStringLiteral("本次承接报酬")));
    screen.detail()->button(CompanionReplacementAction::HandoverCode)->click();
    // The close button appearing is the sign that the dialog is up, so the request for the code
    // can be read from the record right after.
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialogAction(QStringLiteral("关闭")); }));
    const RecordedRequest sent = screen.server.requestsTo("POST", kCode).first();
    // expected_version is the booking's 9 here, not the replacement's 3, because the code is
    // issued on the booking.
    EXPECT_EQ(sent.body,
              QByteArray(R"({"expected_version":9,"action":"handover","replacement_id":"r1"})"));
    const QStringList shown = screen.dialogTexts();
    EXPECT_TRUE(shown.contains(QStringLiteral("现场交接码")));
    EXPECT_TRUE(shown.contains(QStringLiteral("204816")));
    EXPECT_TRUE(shown.contains(QStringLiteral("有效至 2026-12-20 13:10（北京时间）")));
    screen.settle();
    screen.advance(std::chrono::milliseconds(500)); // the dialog has faded in
    test::saveSnapshots(screen.window(), QStringLiteral("companion_replacement_code"));
    screen.dialogAction(QStringLiteral("关闭"))->click();
    screen.settle();

    // Without the booking's version the button is there but disabled.
    ReplacementScreen unsynced(QStringLiteral("/companion/replacements/r1"), [](World &w) {
        w.replacement["allowed_actions"] = {"handover_code"};
        w.replacement.erase("booking_version");
    });
    ASSERT_TRUE(unsynced.detailShown());
    QPushButton *code = unsynced.detail()->button(CompanionReplacementAction::HandoverCode);
    ASSERT_NE(code, nullptr);
    EXPECT_FALSE(code->isEnabled());
    // A disabled button ignores click(), so the action is called directly. This shows that act()
    // itself refuses to send without a booking version and doesn't rely on the button's state.
    unsynced.detail()->act(CompanionReplacementAction::HandoverCode);
    unsynced.settle();
    EXPECT_EQ(unsynced.server.count("POST", kCode), 0);
}

// Runs each decision once backed out of and once confirmed. The same Reject action is worded as a
// withdrawal for a "ready" offer and as a refusal for a "pending" one, yet both send the same
// body.
TEST(CompanionReplacementDetailPage, DecisionsAskFirstAndSendTheVersion)
{
    struct Case
    {
        const char *status;
        CompanionReplacementAction action;
        QString button;
        QString title;
        QString confirm;
        const char *body;
    };
    const QList<Case> cases{
        {"ready", CompanionReplacementAction::Reject, "撤回人员替换", "确认撤回人员替换？",
         "确认撤回", R"({"expected_version":3,"decision":"reject"})"},
        {"pending", CompanionReplacementAction::Reject, "拒绝人员替换", "确认拒绝人员替换？",
         "确认拒绝", R"({"expected_version":3,"decision":"reject"})"},
        {"pending", CompanionReplacementAction::Accept, "接受人员替换", "确认接受人员替换？",
         "确认接受", R"({"expected_version":3,"decision":"accept"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // Each case gets a new screen, so the version starts at 3 and the request counts at zero
        // again.
        ReplacementScreen screen(QStringLiteral("/companion/replacements/r1"), [&c](World &w) {
            w.replacement["status"] = c.status;
            w.replacement["allowed_actions"] = {"accept", "reject"};
        });
        ASSERT_TRUE(screen.detailShown());
        // The pointer is used for both rounds, so the page has to keep this button alive when the
        // first dialog is dismissed without a decision.
        QPushButton *button = screen.detail()->button(c.action);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), c.button);
        // "返回" sends nothing.
        button->click();
        ASSERT_TRUE(screen.waitFor([&] { return screen.dialogAction(QStringLiteral("返回")); }));
        EXPECT_TRUE(screen.dialogTexts().contains(c.title));
        screen.dialogAction(QStringLiteral("返回"))->click();
        screen.settle();
        EXPECT_EQ(screen.server.count("POST", kDecisions), 0);

        button->click();
        ASSERT_TRUE(screen.waitFor([&] { return screen.dialogAction(c.confirm); }));
        screen.dialogAction(c.confirm)->click();
        ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kDecisions) == 1; }));
        EXPECT_EQ(screen.server.requestsTo("POST", kDecisions).first().body, QByteArray(c.body));
        // The first read opened the page; the second shows that it fetched the record again after
        // the decision.
        EXPECT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kDetail) >= 2; }));
    }
}

TEST(CompanionReplacementDetailPage, NoActionsSaysSoAndAMissingRecordReadsAsSuch)
{
    ReplacementScreen none(QStringLiteral("/companion/replacements/r1"), [](World &w) {
        w.replacement["status"] = "committed";
        w.replacement["allowed_actions"] = json::array();
    });
    ASSERT_TRUE(none.detailShown());
    EXPECT_TRUE(none.buttonTexts().isEmpty());
    EXPECT_TRUE(none.detailTexts().contains(
        QStringLiteral("当前记录暂无可操作事项，可刷新查看最新进度。")));
    // The record still carries "expires_at", so the row is missing because of the "committed"
    // status, not for want of a value.
    EXPECT_EQ(none.field(QStringLiteral("现场交接有效至")), QStringLiteral("<none>"));

    ReplacementScreen missing(QStringLiteral("/companion/replacements/r1"),
                              [](World &w) { w.missing = true; });
    // detailShown() is true for an error as well, so the next line has to tell which of the two
    // states was reached.
    ASSERT_TRUE(missing.detailShown());
    EXPECT_EQ(missing.detail()->detailView()->showing(), CompanionAsyncView::Showing::Error);
    EXPECT_EQ(missing.detail()->detailView()->errorTitle(), QStringLiteral("记录不存在或无权查看"));
}

TEST(CompanionReplacementsPage, ListsTheFirstPageWithTheNoteFromAHundred)
{
    struct Case
    {
        int items;
        bool note;
    };
    // The two sides of the limit: 99 records show no note and 100 do.
    for (const Case &c : QList<Case>{{99, false}, {100, true}}) {
        SCOPED_TRACE(c.items);
        ReplacementScreen screen(QStringLiteral("/companion/replacements"), [&c](World &w) {
            // Ids run from r1 up to the item count, so each card gets its own open button name.
            for (int i = 0; i < c.items; ++i)
                w.list.push_back(replacementJson({{"id", "r" + std::to_string(i + 1)}}));
        });
        ASSERT_TRUE(screen.listShown());
        // Counts cards by the object name of their open button, whatever id follows the prefix.
        EXPECT_EQ(screen.list()
                      ->findChildren<QPushButton *>(
                          QRegularExpression(QStringLiteral("^companion-replacement-open-")))
                      .size(),
                  c.items);
        EXPECT_EQ(screen.listTexts().contains(
                      QStringLiteral("当前展示最近的替换记录，较早记录请联系平台查询。")),
                  c.note);
        // The reply names a next cursor, so a single request proves that the page doesn't follow
        // it.
        EXPECT_EQ(screen.server.count("GET", kOffers), 1) << "the first page only";
    }
}

TEST(CompanionReplacementsPage, OneBookingsReplacementsReadAsCardsAndOpenTheirDetail)
{
    ReplacementScreen screen(QStringLiteral("/companion/replacements?booking_id=7"), [](World &w) {
        w.list.push_back(replacementJson());
        // The second record lacks what a card would like to show: an empty title falls back to a
        // general one, a null name and a null start read as to be confirmed while the end time
        // stays, and a null income leaves out the pay line.
        w.list.push_back(replacementJson({{"id", "r2"},
                                          {"status", "pending"},
                                          {"product_title", ""},
                                          {"provider_name", nullptr},
                                          {"start_at", nullptr},
                                          {"new_provider_income_minor", nullptr}}));
    });
    ASSERT_TRUE(screen.listShown());
    EXPECT_EQ(screen.server.count("GET", kOfBooking), 1);
    EXPECT_EQ(screen.list()->findChild<CompanionScaffold *>()->title(), QStringLiteral("人员替换"));
    const QStringList texts = screen.listTexts();
    for (const QString &text :
         {QStringLiteral("迪士尼乐园一日同游"), QStringLiteral("等待现场交接"),
          QStringLiteral("新人员：小周"),
          QStringLiteral("2026-12-20 13:00（北京时间）\n至 2026-12-20 17:00（北京时间）"),
          QStringLiteral("原服务人员继续履约，需现场交接后才切换。"),
          QStringLiteral("本次承接报酬 ¥340.00"), QStringLiteral("服务人员替换"),
          QStringLiteral("等待双方确认"), QStringLiteral("新人员：待确认"),
          QStringLiteral("待确认\n至 2026-12-20 17:00（北京时间）")})
        EXPECT_TRUE(texts.contains(text)) << text.toStdString();
    // Exactly one match across two cards ties the handover note to the "ready" record and, on the
    // next line, the pay to the record that has an income. contains() alone would miss a second,
    // wrong one.
    EXPECT_EQ(texts.count(QStringLiteral("原服务人员继续履约，需现场交接后才切换。")), 1);
    EXPECT_EQ(texts.filter(QStringLiteral("本次承接报酬")).size(), 1);
    screen.settle();
    test::saveSnapshots(screen.window(), QStringLiteral("companion_replacements"));

    // The detail opens; coming back reads the list again.
    auto *open =
        screen.list()->findChild<QPushButton *>(QStringLiteral("companion-replacement-open-r1"));
    ASSERT_NE(open, nullptr);
    open->click();
    ASSERT_TRUE(screen.detailShown());
    // pop() hands back a task, which runTask() drives; going back is what triggers the second read
    // of the list checked below.
    test::runTask(screen.router().pop());
    EXPECT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kOfBooking) >= 2; }));
}

TEST(CompanionReplacementsPage, TwoQuickClicksOnACardOpenItsDetailOnce)
{
    ReplacementScreen screen(QStringLiteral("/companion/replacements?booking_id=7"),
                             [](World &w) { w.list.push_back(replacementJson()); });
    ASSERT_TRUE(screen.listShown());
    screen.settle();
    auto *open =
        screen.list()->findChild<QPushButton *>(QStringLiteral("companion-replacement-open-r1"));
    ASSERT_NE(open, nullptr);
    open->click();
    // Lets a short time pass between the clicks, so the second one comes after the first has been
    // handled but soon enough to count as a double click.
    screen.advance(std::chrono::milliseconds(100));
    if (QPointer<QPushButton> again = open; again && again->isVisible())
        again->click();
    ASSERT_TRUE(screen.detailShown());
    screen.settle();
    // Both are checked because they can fail apart: a second page would be a duplicate route, a
    // second read a duplicate load.
    EXPECT_EQ(screen.server.count("GET", kDetail), 1);
    EXPECT_EQ(screen.window().findChildren<CompanionReplacementDetailPage *>().size(), 1);
}

TEST(CompanionReplacementsPage, AnEmptyListSaysSoAndAPullReadsItAgain)
{
    ReplacementScreen screen(QStringLiteral("/companion/replacements"));
    ASSERT_TRUE(screen.listShown());
    EXPECT_TRUE(screen.listTexts().contains(QStringLiteral("暂无人员替换记录")));

    // Changes the service's data under the open page; the record must not appear until the list is
    // read again.
    screen.world->list.push_back(replacementJson());
    // Calls the refresh handler directly instead of acting out the pull gesture.
    screen.list()->refreshArea()->onRefresh();
    EXPECT_TRUE(screen.waitFor(
        [&] { return screen.listTexts().contains(QStringLiteral("新人员：小周")); }));
    // One read on opening and one for the pull, with none in between.
    EXPECT_EQ(screen.server.count("GET", kOffers), 2);
}

} // namespace
} // namespace orvat
