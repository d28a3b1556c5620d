// The workbench against a loopback service: the layouts before and after
// approval, the application form, the accepting switch, the counts, the two
// lists on the shared date, and where a card leads.
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/pickers/orvat_date_picker.h"
#include "app/components/common/tabs/orvat_header_tab_view.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_badge.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/mine/mine_compact_switch.h"
#include "app/pages/companion/provider/companion_provider_parts.h"
#include "app/pages/companion/provider/companion_provider_request_card.h"
#include "app/pages/companion/provider/companion_provider_widgets.h"
#include "companion_provider_screen.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::ProviderScreen;
using test::ProviderWorld;

// The tests count requests and list reads by these paths, so they have to match the ones
// ProviderScreen answers. With a mistyped path, an expectation of zero reads would hold whatever
// the page does.
const QString kOpen = QStringLiteral("/api/v1/companion/open-requests");
const QString kOwn = QStringLiteral("/api/v1/companion/bookings");
const QString kProfile = QStringLiteral("/api/v2/companion/provider/profile");

// The patch is taken by value and the three fields are written over it, so they win over the same
// keys from a caller. The braces around one string make a JSON array, ["claim"], not a bare
// string.
json openRequest(const char *id, json patch = json::object())
{
    patch["id"] = id;
    patch["viewer_role"] = "provider";
    patch["allowed_actions"] = {"claim"};
    return test::companionBookingJson(patch);
}

// The status is what varies between own orders here, since it decides where a card leads; other
// fields keep the defaults of the booking helper.
json ownOrder(const char *id, const char *status)
{
    return test::companionBookingJson(
        {{"id", id}, {"status", status}, {"viewer_role", "provider"}});
}

// A workbench of an approved service person with one open request and an
// own order of each kind that leads somewhere else.
ProviderScreen *approvedScreen(QSize size = QSize(420, 760))
{
    // The caller owns the returned screen, and the tests put it straight into a unique_ptr. The
    // lambda fills the world inside the constructor, before the page opens, so the first reads
    // already find these orders.
    auto *screen = new ProviderScreen(
        QStringLiteral("/companion/provider"),
        [](ProviderWorld &w) {
            w.available = json::array({openRequest("r1")});
            w.own = json::array({ownOrder("h1", "CANDIDATE_HELD"),
                                 ownOrder("p1", "AWAITING_PAYMENT"), ownOrder("b1", "BOOKED")});
        },
        size);
    // Returning once the first list has items spares each test its own wait for loading. The
    // result of the wait is dropped because gtest's fatal assertions can't stand in a function
    // that returns a value; after a timeout the test fails at its own checks.
    screen->waitFor([screen] {
        return screen->workbench() && screen->workbench()->list(0) &&
               !static_cast<OrvatPagedList<CompanionBooking> *>(screen->workbench()->list(0))
                    ->items()
                    .isEmpty();
    });
    return screen;
}

// The cast is unchecked, so the list must be one whose items are CompanionBooking, as the two
// lists of the workbench are.
QList<CompanionBooking> shown(OrvatPagedListView *list)
{
    return static_cast<OrvatPagedList<CompanionBooking> *>(list)->items();
}

// Each status gets a screen of its own, and the profile's status and review reason are all that
// differ between them. What must hold for every status, the notice, the four links and the absence
// of tabs, is checked without a condition.
TEST(CompanionProviderPageTest, BeforeApprovalTheStatusDecidesTheTextsAndWhetherTheFormShows)
{
    // An empty statusLabel or extra means that check is skipped for the case. The note may be
    // empty but not null, because its first character is read to see whether there is anything to
    // look for.
    struct Case
    {
        const char *status;
        const char *note;
        bool form;
        QString statusLabel;
        QString extra;
    };
    // A status of "none" and an empty one have to read alike. Only "pending" goes without the
    // form, and "rejected" brings it back together with the reviewer's note.
    const Case cases[] = {
        {"none", "", true, "尚未申请", ""},
        {"", "", true, "尚未申请", ""},
        {"pending", "", false, "待审核", "申请审核中，通过后可设置排期并开启接单。"},
        {"rejected", "材料编号无法核验", true, "",
         "申请未通过，请根据审核原因修改资料后重新提交。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        ProviderScreen screen(QStringLiteral("/companion/provider"), [&c](ProviderWorld &w) {
            w.profile = {{"status", c.status}, {"version", 1}, {"review_reason", c.note}};
        });
        // The checks below include absences, and a page that is still loading has no tabs or form
        // either. Waiting for Data makes a missing widget mean that the status left it out.
        ASSERT_TRUE(screen.waitFor([&] {
            return screen.workbench() && screen.workbench()->profileView()->showing() ==
                                             CompanionAsyncView::Showing::Data;
        }));
        CompanionProviderPage *page = screen.workbench();
        EXPECT_EQ(page->tabs(), nullptr);
        EXPECT_EQ(page->applicationForm() != nullptr, c.form);
        if (!c.statusLabel.isEmpty()) {
            EXPECT_TRUE(screen.showsText(c.statusLabel));
        }
        if (!c.extra.isEmpty()) {
            EXPECT_TRUE(screen.showsText(c.extra));
        }
        if (*c.note) {
            EXPECT_TRUE(screen.showsText(QString::fromUtf8(c.note)));
        }
        EXPECT_TRUE(screen.showsText("接单资格由平台单独审核，UP主认证不会自动获得接单权限。"));
        for (const char *link :
             {"历史服务订单", "我的历史服务段", "服务收入与明细", "联系平台客服"})
            EXPECT_NE(screen.buttonWithText(QString::fromUtf8(link)), nullptr) << link;
        // Counted after the profile has landed, so a page that asked for open requests ahead of
        // approval would show up here.
        EXPECT_EQ(screen.server.count("GET", kOpen), 0);
    }
}

// Submits twice on one form: first with blanks, where each bad field must get its own message and
// no request may leave, then filled in, where one request must carry the trimmed texts and the
// page must move on to the pending state.
TEST(CompanionProviderPageTest, TheApplicationSendsNothingUntilEveryFieldIsFilled)
{
    ProviderScreen screen(QStringLiteral("/companion/provider"), [](ProviderWorld &w) {
        w.profile = {{"status", "none"}, {"version", 1}};
    });
    ASSERT_TRUE(screen.waitFor([&] { return screen.workbench()->applicationForm(); }));
    screen.server.on("POST", QStringLiteral("/api/v1/companion/provider/applications"),
                     FakeReply::envelope(json::object()));
    CompanionProviderApplicationForm *form = screen.workbench()->applicationForm();
    // Field 0 has blanks around a name and field 2 has nothing but blanks, while 1 and 3 stay
    // untouched. Blank text has to count as missing, yet the name passes. The counter still takes
    // the raw text: two blanks, three characters and one blank give 6/100.
    form->setText(0, QStringLiteral("  周小满 "));
    form->setText(2, QStringLiteral("   "));
    form->submitButton()->click();
    // Gives a request sent by mistake the time to arrive; without it the count of zero could be
    // read too early to mean anything.
    screen.settle();
    EXPECT_EQ(
        screen.server.count("POST", QStringLiteral("/api/v1/companion/provider/applications")), 0);
    EXPECT_EQ(form->field(0)->errorText(), "");
    EXPECT_EQ(form->field(1)->errorText(), "请填写已核验身份材料编号（不填写证件号码）");
    EXPECT_EQ(form->field(2)->errorText(), "请填写服务介绍");
    EXPECT_EQ(form->field(3)->errorText(), "请填写可服务语言，以逗号分隔");
    // The counters follow the texts; a line field stops at its limit.
    EXPECT_EQ(form->counter(0)->text(),
              QStringLiteral("%1/100").arg(QStringLiteral("  周小满 ").size()));
    // Of 150 digits the field keeps the first 100 by length, and its counter then reads 100/100
    // instead of 150/100.
    form->setText(1, QString(150, QLatin1Char('7')));
    EXPECT_EQ(form->text(1).size(), 100);
    EXPECT_EQ(form->counter(1)->text(), "100/100");

    form->setText(1, QStringLiteral("MAT-42"));
    form->setText(2, QStringLiteral("熟悉乐园"));
    form->setText(3, QStringLiteral("普通话,英语"));
    // Taken before the second submit, so that a higher count later proves a new read, however many
    // the page made while loading.
    const int profileReads = screen.server.count("GET", kProfile);
    // What is typed survives the page's own rebuilds.
    form->submitButton()->click();
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.server.count("POST",
                                   QStringLiteral("/api/v1/companion/provider/applications")) == 1;
    }));
    // Kept as a copy, since the list it comes from is a temporary.
    const auto sent =
        screen.server.requestsTo("POST", QStringLiteral("/api/v1/companion/provider/applications"))
            .first();
    // The whole body is compared, so an extra or missing key fails too. The name went in with
    // blanks around it and must come out without them.
    EXPECT_EQ(sent.jsonBody(), (json{{"real_name", "周小满"},
                                     {"identity_reference", "MAT-42"},
                                     {"introduction", "熟悉乐园"},
                                     {"languages", "普通话,英语"}}));
    EXPECT_TRUE(sent.header("idempotency-key").has_value());
    // Success reads the profile again: now pending, without the form.
    screen.world->profile = {{"status", "pending"}, {"version", 2}};
    // The count rises as soon as the request arrives, before the page has rebuilt from the answer.
    // Waiting for the form to go and the label to show as well covers the whole way.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.server.count("GET", kProfile) > profileReads &&
               !screen.workbench()->applicationForm() && screen.showsText("待审核");
    }));
}

// Works on the profile and dashboard the world starts with, and follows the page from its header
// down to the requests it made.
TEST(CompanionProviderPageTest, ApprovedShowsTheProfileOverTheTwoTabs)
{
    std::unique_ptr<ProviderScreen> screen(approvedScreen());
    CompanionProviderPage *page = screen->workbench();
    ASSERT_NE(page->tabs(), nullptr);
    EXPECT_EQ(page->tabs()->labels(), (QStringList{"可接需求", "我的订单"}));
    EXPECT_EQ(page->tabs()->currentIndex(), 0);
    CompanionProviderProfilePanel *panel = page->profilePanel();
    // It is the same widget, not a copy: the tab view holds the panel as the header over both
    // tabs.
    EXPECT_EQ(page->tabs()->header(), panel);
    EXPECT_EQ(panel->nameLabel()->text(), "小周");
    EXPECT_TRUE(panel->acceptingSwitch()->value());
    EXPECT_EQ(panel->acceptingSwitch()->objectName(), "provider-accepting-switch");
    EXPECT_EQ(panel->switchLabel()->text(), "接单中");
    // The panel may hold several badges, so it is enough that one of them carries this label.
    bool badge = false;
    for (CompanionBadge *b : panel->findChildren<CompanionBadge *>())
        badge = badge || b->label() == "服务人员 · 已审核";
    EXPECT_TRUE(badge);
    // The counts come from the dashboard, a read of its own that approvedScreen does not wait for,
    // so the cells may appear after the first list.
    ASSERT_TRUE(screen->waitFor([&] { return panel->countCell(0) != nullptr; }));
    EXPECT_EQ(panel->countCell(0)->property("count").toString(), "1");
    EXPECT_EQ(panel->countCell(1)->property("count").toString(), "2");
    EXPECT_EQ(panel->countCell(2)->property("count").toString(), "0");
    EXPECT_EQ(panel->countCell(0)->accessibleName(), "待用户确认：1");
    // The open requests read /open-requests with a page of 20 and no date.
    EXPECT_EQ(screen->listReads(kOpen).value(0), "limit=20");
    // The second tab has not been shown yet, so its list must not have been read.
    EXPECT_EQ(screen->listReads(kOwn), QStringList());

    // This cell shows 0 and must still lead on, to the provider's orders narrowed to those being
    // served.
    panel->countCell(2)->click();
    ASSERT_TRUE(screen->waitFor([&] {
        return screen->router().location() ==
               "/companion/bookings?scope=provider&status_group=serving";
    }));
}

// The three answers are an object without counts, counts as an array and counts as a string. All
// of them must give a dash, because a 0 would claim a number the service never sent.
TEST(CompanionProviderPageTest, CountsWithoutAnObjectReadAsDashes)
{
    for (const json &dashboard :
         {json::object(), json{{"counts", json::array()}}, json{{"counts", "3"}}}) {
        SCOPED_TRACE(dashboard.dump());
        // Capturing the loop variable by reference is fine here, as the constructor calls the
        // lambda before it returns.
        ProviderScreen screen(QStringLiteral("/companion/provider"),
                              [&dashboard](ProviderWorld &w) { w.dashboard = dashboard; });
        ASSERT_TRUE(screen.waitFor([&] {
            return screen.workbench()->profilePanel() &&
                   screen.workbench()->profilePanel()->countCell(2);
        }));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(screen.workbench()->profilePanel()->countCell(i)->property("count"), "—");
    }
}

// A held reply keeps the command running for as long as the test needs, so the disabled switch and
// the ignored second click can be observed before the answer is let through.
TEST(CompanionProviderPageTest, TheSwitchSendsTheNewValueWithTheVersionAndWaitsWhileACommandRuns)
{
    std::unique_ptr<ProviderScreen> screen(approvedScreen());
    const QString path = QStringLiteral("/api/v1/companion/provider/availability");
    screen->server.on("POST", path, FakeReply::held());
    // This pointer is used again after the profile has changed, so the test also relies on the
    // page updating its panel in place. A rebuilt panel would leave the pointer dangling.
    MineCompactSwitch *toggle = screen->workbench()->profilePanel()->acceptingSwitch();
    toggle->click();
    ASSERT_TRUE(screen->waitFor([&] { return screen->server.heldCount() == 1; }));
    // The switch was on, so one click asks for false. The version sent is the one the page last
    // read, here 4, and the world moves to 5 below.
    EXPECT_EQ(screen->server.requestsTo("POST", path).first().jsonBody(),
              (json{{"accepting_orders", false}, {"expected_version", 4}}));
    EXPECT_FALSE(toggle->isEnabled());
    // The second click falls while the first command is still held. Settling first gives a second
    // request the chance to show up in the count.
    toggle->click();
    screen->settle();
    EXPECT_EQ(screen->server.count("POST", path), 1);

    // Changed before the reply is released, so that a profile read following the success already
    // finds the new value and version. The reply itself is an empty object and carries neither.
    screen->world->profile["accepting_orders"] = false;
    screen->world->profile["version"] = 5;
    screen->server.release(FakeReply::envelope(json::object()));
    ASSERT_TRUE(screen->waitFor([&] {
        return toggle->isEnabled() && !toggle->value() &&
               screen->workbench()->profilePanel()->switchLabel()->text() == "已暂停";
    }));
}

// The counterpart of the held switch: the service refuses the command with a conflict, and the
// page must fall back to the value it had and allow another try.
TEST(CompanionProviderPageTest, AFailedSwitchKeepsTheServersValueAndTheBannerSaysWhy)
{
    std::unique_ptr<ProviderScreen> screen(approvedScreen());
    screen->server.on(
        "POST", QStringLiteral("/api/v1/companion/provider/availability"),
        FakeReply::envelope(nullptr, 40904, QStringLiteral("资料已更新，请刷新后重试"), 409));
    MineCompactSwitch *toggle = screen->workbench()->profilePanel()->acceptingSwitch();
    toggle->click();
    // The banner tells that the refusal has been handled. Looked at right after the click, the
    // switch would prove nothing about what happens on failure.
    ASSERT_TRUE(screen->waitFor(
        [&] { return !screen->workbench()->scaffold()->errorBannerText().isEmpty(); }));
    EXPECT_TRUE(toggle->value());
    EXPECT_TRUE(toggle->isEnabled());
}

// Goes from a card's button to the router's location, and for own orders back again, to see that
// the workbench does not keep showing lists from before the visit.
TEST(CompanionProviderPageTest, ACardOpensWhatItsStatusCallsFor)
{
    struct Case
    {
        int tab;
        const char *id;
        QString location;
    };
    // A held candidate and an order awaiting payment both lead to the claim progress, while a
    // booked one leads to the order itself. An open request has a page under a path of its own.
    const Case cases[] = {
        {0, "r1", "/companion/requests/r1"},
        {1, "h1", "/companion/bookings/h1/claim-progress"},
        {1, "p1", "/companion/bookings/p1/claim-progress"},
        {1, "b1", "/companion/bookings/b1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // Tall enough that the rows show under the panel and the tools.
        std::unique_ptr<ProviderScreen> screen(approvedScreen(QSize(420, 1800)));
        CompanionProviderPage *page = screen->workbench();
        page->tabs()->setCurrentIndex(c.tab);
        // The list is tested for null first because it may not exist until its tab has been shown.
        ASSERT_TRUE(screen->waitFor(
            [&] { return page->list(c.tab) && !shown(page->list(c.tab)).isEmpty(); }));
        OrvatPagedListView *list = page->list(c.tab);
        // Items can be there before their row widgets are, so the search through the rows is
        // repeated until the card with this id turns up. Other widgets among the rows are passed
        // over by the cast.
        CompanionProviderRequestCard *card = nullptr;
        ASSERT_TRUE(screen->waitFor([&] {
            for (QWidget *w : list->rowWidgets())
                if (auto *candidate = qobject_cast<CompanionProviderRequestCard *>(w);
                    candidate && candidate->booking().id == QLatin1String(c.id))
                    card = candidate;
            return card != nullptr;
        }));
        EXPECT_EQ(card->openButton()->text(), c.tab == 0 ? "查看需求" : "查看订单");
        // Remembered before leaving the page, so that growth after the return can only come from a
        // new read.
        const int orderReads = int(screen->listReads(c.tab == 0 ? kOpen : kOwn).size());
        card->openButton()->click();
        ASSERT_TRUE(screen->waitFor([&] { return screen->router().location() == c.location; }));
        if (c.tab == 0)
            continue; // the request page is a page of its own, tested apart
        // Back on the workbench, its lists and counts are read again.
        ASSERT_TRUE(screen->router().canPop());
        // The router is passed as an argument and not captured: a coroutine copies its parameters
        // into its frame, whereas captures live in the lambda object, which is a temporary here
        // and may be gone when the coroutine resumes.
        spawn([](Router *router) -> QCoro::Task<> { co_await router->pop(); }(&screen->router()),
              QStringLiteral("test"));
        ASSERT_TRUE(
            screen->waitFor([&] { return int(screen->listReads(kOwn).size()) > orderReads; }));
    }
}

// One date is shared by the two lists, but a list is read when its tab shows. The test therefore
// changes the date on one tab and looks at the other after switching.
TEST(CompanionProviderPageTest, TheDateFiltersBothTabsAndClearingItReadsThemAgain)
{
    std::unique_ptr<ProviderScreen> screen(approvedScreen());
    CompanionProviderPage *page = screen->workbench();
    ASSERT_TRUE(screen->buttonWithText("全部日期"));
    // Sets the date without the dialog, which has its own test. The expected query is in key order
    // because listReads sorts it.
    page->setSelectedDate(QDate(2026, 12, 20));
    ASSERT_TRUE(screen->waitFor(
        [&] { return screen->listReads(kOpen).contains("limit=20&service_date=2026-12-20"); }));
    EXPECT_NE(screen->buttonWithText("12月20日"), nullptr);
    EXPECT_NE(screen->buttonWithText("清除"), nullptr);
    // The other tab reads the same date when it shows.
    page->tabs()->setCurrentIndex(1);
    ASSERT_TRUE(screen->waitFor([&] {
        return screen->listReads(kOwn).contains("limit=20&scope=provider&service_date=2026-12-20");
    }));
    // Matches whole strings, so the read with a date is not counted. The date is cleared while the
    // second tab shows, and the first tab must add an undated read to this number once it is back.
    const int openReads = int(screen->listReads(kOpen).count("limit=20"));
    screen->buttonWithText("清除")->click();
    // Exactly one, because this tab was first shown with the date already set: its undated read is
    // the one caused by clearing.
    ASSERT_TRUE(screen->waitFor([&] {
        return screen->listReads(kOwn).count("limit=20&scope=provider") == 1;
    })) << screen->listReads(kOwn).join(' ').toStdString();
    EXPECT_EQ(page->selectedDate(), std::nullopt);
    EXPECT_NE(screen->buttonWithText("全部日期"), nullptr);
    page->tabs()->setCurrentIndex(0);
    ASSERT_TRUE(
        screen->waitFor([&] { return screen->listReads(kOpen).count("limit=20") > openReads; }));
}

// Follows a date from the button through the dialog to the query of the open requests.
TEST(CompanionProviderPageTest, TheDatePickerStartsOnBeijingTodayOnceAtATime)
{
    std::unique_ptr<ProviderScreen> screen(approvedScreen());
    // Hidden dialogs are left out, since a closed one may stay among the window's children for a
    // while.
    const auto pickers = [&] {
        QList<OrvatDatePickerDialog *> open;
        for (auto *dialog : screen->window().findChildren<OrvatDatePickerDialog *>())
            if (dialog->isVisible())
                open.append(dialog);
        return open;
    };
    // A double tap opens one picker.
    screen->buttonWithText("全部日期")->click();
    // Called directly after the click, with no event loop run by the test in between, so the first
    // picker may not be visible yet. The page has to remember that it is already picking.
    screen->workbench()->pickDate();
    ASSERT_TRUE(screen->waitFor([&] { return !pickers().isEmpty(); }));
    // A second picker could appear a little after the first, so the count is taken once things are
    // quiet.
    screen->settle();
    ASSERT_EQ(pickers().size(), 1);
    OrvatDatePickerDialog *picker = pickers().first();
    // The screen's clock reads 2026-12-16 in Beijing.
    EXPECT_EQ(picker->selectedDate(), QDate(2026, 12, 16));
    EXPECT_EQ(picker->firstDate(), QDate(2024, 1, 1));
    EXPECT_EQ(picker->lastDate(), QDate(2028, 1, 1));
    // Another day than the preselected one, so the filter must come from the choice and not from
    // the starting date.
    picker->setSelectedDate(QDate(2026, 12, 24));
    picker->confirmButton()->click();
    ASSERT_TRUE(screen->waitFor(
        [&] { return screen->listReads(kOpen).contains("limit=20&service_date=2026-12-24"); }));
    EXPECT_EQ(screen->workbench()->selectedDate(), QDate(2026, 12, 24));
}

TEST(CompanionProviderPageTest, TheQualificationOpensInPlaceOnBothTabs)
{
    std::unique_ptr<ProviderScreen> screen(approvedScreen());
    // Checked before the click, or the later check could pass on a text that was there all along.
    // Hidden labels do not count as shown, so the text may already be built.
    EXPECT_FALSE(screen->showsText("接单资格长期有效"));
    QAbstractButton *row = screen->buttonWithText("人员资料与资格");
    ASSERT_NE(row, nullptr);
    row->click();
    screen->settle();
    EXPECT_TRUE(screen->workbench()->qualificationExpanded());
    EXPECT_TRUE(screen->showsText("接单资格长期有效"));
    EXPECT_TRUE(screen->showsText("接单资格由平台审核。资格暂停后，仍可查看历史服务订单。"));
}

// Counts the three kinds of read before the click and waits for each to grow, so one that is
// skipped makes the wait fail.
TEST(CompanionProviderPageTest, RefreshReadsTheProfileCountsAndTheShownList)
{
    std::unique_ptr<ProviderScreen> screen(approvedScreen());
    const int profiles = screen->server.count("GET", kProfile);
    const int dashboards =
        screen->server.count("GET", QStringLiteral("/api/v1/companion/provider/dashboard"));
    const int lists = int(screen->listReads(kOpen).size());
    EXPECT_EQ(screen->workbench()->refreshButton()->accessibleName(), "刷新工作台");
    screen->workbench()->refreshButton()->click();
    ASSERT_TRUE(screen->waitFor([&] {
        return screen->server.count("GET", kProfile) > profiles &&
               screen->server.count("GET", QStringLiteral("/api/v1/companion/provider/dashboard")) >
                   dashboards &&
               int(screen->listReads(kOpen).size()) > lists;
    }));
    // The tabs stay as they were.
    EXPECT_NE(screen->workbench()->tabs(), nullptr);
    // Refreshing reads the list on show; the second tab was never opened and must stay unread.
    EXPECT_EQ(screen->listReads(kOwn), QStringList());
}

// Covers the texts for open requests and own orders, then the height a list relies on, and last
// the width and text scale at which the card stacks.
TEST(CompanionProviderRequestCardTest, TheCardReadsAsTheServicePersonsCardAndStacksWhenNarrow)
{
    // The flag changes the wording alone: the button's text and the spoken name of the amount.
    // Badges and summary must be equal for both values.
    for (const bool available : {true, false}) {
        CompanionProviderRequestCard card(
            test::companionBooking({{"service_label", "上海迪士尼乐园"},
                                    {"location_name", "上海迪士尼度假区"},
                                    {"children", 1}}),
            available, {});
        EXPECT_EQ(card.openButton()->text(), available ? "查看需求" : "查看订单");
        EXPECT_EQ(card.moneyLabel()->text(), "¥480.00");
        EXPECT_EQ(card.moneyLabel()->accessibleName(),
                  (available ? "预计服务收入" : "本段服务报酬") + QStringLiteral(" ¥480.00"));
        // The service label gives the first badge, and a child on the trip gives the second.
        EXPECT_EQ(card.badgeTexts(), (QStringList{"上海迪士尼乐园", "儿童需监护人同行"}));
        EXPECT_EQ(card.summary()->lines(),
                  (QStringList{"上海迪士尼一日陪玩", "12月20日", "09:00 – 17:00 · 8小时",
                               "2位成人 · 1位儿童", "上海迪士尼度假区"}));
    }
    // With no child and the default service label there is no badge left. The same card is resized
    // further down to see it stack.
    CompanionProviderRequestCard plain(test::companionBooking({{"children", 0}}), true, {});
    // A card measured while hidden (as a list measures its rows) is as tall
    // as the same card laid out at that width.
    {
        // The holder is never shown, so the card inside it stays hidden, while the other card gets
        // a real layout at the same widths.
        QWidget holder;
        auto *measured =
            new CompanionProviderRequestCard(test::companionBooking(), true, {}, &holder);
        CompanionProviderRequestCard laidOut(test::companionBooking(), true, {});
        laidOut.show();
        int wide = 0;
        // The order matters: the height at 600 is stored first and the one at 280 is compared with
        // it. The other way round, the comparison would be against 0 and prove nothing.
        for (const int width : {600, 280}) {
            laidOut.resize(width, laidOut.heightForWidth(width));
            QApplication::processEvents();
            EXPECT_EQ(measured->heightForWidth(width), laidOut.heightForWidth(width)) << width;
            if (width == 600)
                wide = laidOut.heightForWidth(width);
            else
                EXPECT_GT(laidOut.heightForWidth(width), wide) << "stacked is taller";
        }
    }
    EXPECT_TRUE(plain.badgeTexts().isEmpty());

    // The cases sit on both sides of each limit: 299 stacks and 300 does not, and at a width of
    // 600 a text scale of 1.28 does not stack but 1.3 does.
    struct Case
    {
        int width;
        qreal scale;
        bool stacked;
    };
    for (const Case &c : {Case{299, 1.0, true}, Case{300, 1.0, false}, Case{600, 1.28, false},
                          Case{600, 1.3, true}})
        EXPECT_EQ(CompanionProviderRequestCard::stacksAt(c.width, c.scale), c.stacked)
            << c.width << " " << c.scale;
    // Shown before resizing, because Qt holds back the resize event of a hidden widget until it is
    // shown.
    plain.show();
    plain.resize(280, 400);
    EXPECT_TRUE(plain.isStacked());
    plain.resize(420, 400);
    EXPECT_FALSE(plain.isStacked());
    // The card is still 420 wide and was not stacked a moment ago, so the larger text alone must
    // make it stack.
    plain.setTextScale(2.0);
    EXPECT_TRUE(plain.isStacked());
}

// A list's pool moves one card between orders, and measures rows with a card
// it never shows: a moved card reads and measures as a new card of its order.
TEST(CompanionProviderRequestCardTest, AMovedCardReadsAndMeasuresAsANewCardOfItsOrder)
{
    // This order fills the optional parts: a title long enough to wrap, a service label, a place,
    // a child and an amount of its own. The next one leaves them out, so anything kept from the
    // wrong order shows as a difference.
    const CompanionBooking full = test::companionBooking(
        {{"id", "full"},
         {"product_title",
          "博物馆讲解陪同，含上海博物馆东馆与历史博物馆两馆联票讲解，全程约八小时"},
         {"service_label", "博物馆"},
         {"location_name", "人民广场"},
         {"children", 1},
         {"provider_income_minor", 12345}});
    const CompanionBooking bare = test::companionBooking({{"id", "bare"},
                                                          {"product_title", "外滩漫步"},
                                                          {"service_label", ""},
                                                          {"location_name", ""},
                                                          {"children", 0}});
    QWidget holder; // never shown, as the pool's measuring card
    // Both directions are needed. From full to bare finds parts that stay behind, and from bare to
    // full finds parts that do not come back.
    for (const auto &[from, to] : {std::pair{&full, &bare}, std::pair{&bare, &full}}) {
        SCOPED_TRACE(to->id.toStdString());
        auto *moved = new CompanionProviderRequestCard(*from, true, {}, &holder);
        // Asking for the heights before the move gives the card the chance to remember them; a
        // height kept for the first order would then differ from the new card's.
        for (const int width : {420, 280})
            moved->heightForWidth(width); // measured for the first order
        moved->setBooking(*to);
        auto *fresh = new CompanionProviderRequestCard(*to, true, {}, &holder);
        for (const int width : {420, 280})
            EXPECT_EQ(moved->heightForWidth(width), fresh->heightForWidth(width)) << width;
        EXPECT_EQ(moved->summary()->lines(), fresh->summary()->lines());
        EXPECT_EQ(moved->badgeTexts(), fresh->badgeTexts());
        EXPECT_EQ(moved->moneyLabel()->text(), fresh->moneyLabel()->text());
        EXPECT_EQ(moved->moneyLabel()->accessibleName(), fresh->moneyLabel()->accessibleName());
        EXPECT_EQ(moved->accessibleName(), fresh->accessibleName());
        EXPECT_EQ(moved->booking().id, to->id);
    }
    // Shown, the moved card's button opens the order it shows now.
    QStringList opened;
    // The callback receives the booking, so the recorded id tells which order the card held when
    // the button was clicked. The list is declared first and so outlives the card that refers to
    // it.
    CompanionProviderRequestCard shown(
        full, true, [&](const CompanionBooking &booking) { opened << booking.id; });
    shown.show();
    shown.setBooking(bare);
    shown.openButton()->click();
    EXPECT_EQ(opened, QStringList{"bare"});
    EXPECT_TRUE(shown.badgeTexts().isEmpty());
    // The label is kept and hidden when the order has no place. As the card itself is shown, being
    // invisible here must come from the label and not from a hidden parent.
    const auto location =
        shown.findChild<QLabel *>(QStringLiteral("companion-provider-trip-location"));
    ASSERT_NE(location, nullptr);
    EXPECT_FALSE(location->isVisible());
}

// Takes pictures of the two layouts, the approved workbench in a wide window and the application
// form after a rejection. The first screen sits in a block of its own, so it is gone before the
// second one is built.
TEST(CompanionProviderPageTest, Snapshots)
{
    {
        std::unique_ptr<ProviderScreen> screen(approvedScreen(QSize(720, 900)));
        screen->settle();
        test::saveSnapshots(screen->window(), QStringLiteral("companion_provider_approved"));
    }
    ProviderScreen screen(
        QStringLiteral("/companion/provider"),
        [](ProviderWorld &w) {
            w.profile = {
                {"status", "rejected"}, {"version", 1}, {"review_reason", "材料编号无法核验"}};
        },
        QSize(420, 900));
    ASSERT_TRUE(screen.waitFor([&] { return screen.workbench()->applicationForm(); }));
    // The form exists before its layout is finished, so the picture waits until the window has
    // settled.
    screen.settle();
    test::saveSnapshots(screen.window(), QStringLiteral("companion_provider_application"));
}

} // namespace
} // namespace orvat
