// The income view, the recipients page and the withdrawal page against a
// loopback service: the balance and withdrawal panels and their rules, the
// lists of the one virtualised list, picking a verified recipient, the form's
// checks, the application through the runner and the snack bar after it.
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/pages/companion/benefits/companion_benefits_page.h"
#include "app/pages/companion/benefits/companion_ledger_row.h"
#include "app/pages/companion/benefits/companion_recipients_page.h"
#include "app/pages/companion/benefits/companion_withdrawal_page.h"
#include "framework/routing/router.h"
#include "tests/app/components/common/text/outside_text_probe.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;

// The paths below are built from this one at start-up. That works because globals in one source
// file are initialised from top to bottom, so it has to stay above them.
const QString kBase = QStringLiteral("/api/v1/companion");
const QString kStatus = kBase + QStringLiteral("/status");
const QString kAccount = kBase + QStringLiteral("/benefits/account");
const QString kWithdrawals = kBase + QStringLiteral("/withdrawals");
const QString kLedger = kBase + QStringLiteral("/benefits/ledger");
const QString kAppeals = kBase + QStringLiteral("/benefits/appeals");
const QString kRecipients = kBase + QStringLiteral("/withdrawal-recipients");
// Compared for equality with the whole snack bar message, so a change of wording in the app has to
// be made here too.
const QString kApplied = QStringLiteral("提现申请已提交，请在记录中查看处理进度");

// Wraps rows in the page shape that the list replies here share. Without `next` the cursor is
// present but JSON null, which marks the last page; with "p2" the reply says that another page
// follows under that cursor.
json pageJson(json items, std::optional<const char *> next = std::nullopt)
{
    return {{"items", std::move(items)}, {"next_cursor", next ? json(*next) : json(nullptr)}};
}

// The account summary, with amounts in fen: account(35000) reads as ¥350.00 available, beside a
// fixed ¥200.00 frozen. Apart from cash and debt, the fields are set so that nothing else forbids
// a withdrawal. The version matters as well: an application has to send the same 7 back as
// expected_version.
json account(qint64 cash, qint64 debt = 0)
{
    return {{"version", 7},
            {"available_cash_minor", cash},
            {"frozen_cash_minor", 20000},
            {"cash_debt_minor", debt},
            {"points_debt", 0},
            {"available_points", 800},
            {"cash_channel_enabled", true},
            {"withdrawal_restricted", false},
            {"withdrawal_used_today", false}};
}

// One row that can be picked and one that cannot. They also carry their names under different
// keys, recipient_label and masked_label, and the tests expect either to become the row's title.
json recipients()
{
    return pageJson(
        {{{"id", "rcp-1"}, {"status", "verified"}, {"recipient_label", "招商银行 尾号6621"}},
         {{"id", "rcp-2"}, {"status", "pending_review"}, {"masked_label", "支付宝 ***8821"}}});
}

// A credit with a reason and a debit without one. 18000 fen has to show as +¥180.00, and the empty
// reason has to be replaced by 账户变动 next to ¥-10.00.
json ledgerRows()
{
    return pageJson({{{"id", "l-1"},
                      {"reason", "服务收入 · 外滩城市漫步"},
                      {"delta", 18000},
                      {"asset", "cash"},
                      {"created_at", "2026-12-10T02:00:00Z"}},
                     {{"id", "l-2"},
                      {"reason", ""},
                      {"delta", -1000},
                      {"asset", "cash"},
                      {"created_at", "2026-12-11T02:00:00Z"}}});
}

// Runs the companion pages behind a router against a fake service, and finds widgets by object
// name or shown text. A page covered by another stays alive but does not count as visible, so the
// lookups test visibility and a test may keep its pointer to the form while the recipients page is
// open.
class IncomeScreen : public test::RoutedPageScreen
{
public:
    // `answer` lets a test change or add replies before the page loads. The default height is
    // generous because the income list is virtualised: a row's labels can only be found while the
    // row is laid out, so a shorter window may hide rows from the lookups.
    explicit IncomeScreen(const QString &location, const json &summary,
                          const std::function<void(IncomeScreen &)> &answer = {},
                          QSize size = QSize(420, 1600))
    {
        build(
            {},
            [](ProviderContainer &c) {
                // These routes are written out here and not taken from the app's route table, so a
                // path or query parameter changed there has to be changed here as well. The help
                // route only needs to be reachable; its label shows the address.
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/companion/benefits"),
                          .builder = [&c](const RouteState &state) -> QWidget * {
                              return new CompanionBenefitsPage(
                                  c, state.queryParameter(QStringLiteral("tab"))
                                         .value_or(QStringLiteral("mall")));
                          }},
                    Route{.path = QStringLiteral("/companion/benefits/recipients"),
                          .builder = [](const RouteState &state) -> QWidget * {
                              // Exactly "1" opens the list for choosing. Another value, or none,
                              // opens it for viewing, where clicking a row leaves the page open.
                              return new CompanionRecipientsPage(
                                  state.queryParameter(QStringLiteral("pick")) ==
                                  QStringLiteral("1"));
                          }},
                    Route{.path = QStringLiteral("/companion/benefits/withdrawal"),
                          .builder = [](const RouteState &) -> QWidget * {
                              return new CompanionWithdrawalPage;
                          }},
                    Route{.path = QStringLiteral("/mine/help"),
                          .builder = [](const RouteState &s) { return new QLabel(s.uri); }},
                };
            },
            size);
        // The replies are registered in the callback given to `open`, not after it, because the
        // page asks for its data as it loads and the service has to know the answers by then.
        open(location, [&] {
            // Every screen starts with an approved companion and all switches on. The tests vary
            // the account and the lists, never this reply.
            server.on("GET", kStatus,
                      FakeReply::envelope({{"enabled", true},
                                           {"history_enabled", true},
                                           {"sales_enabled", true},
                                           {"provider_status", "approved"}}));
            server.on("GET", kAccount, FakeReply::envelope(summary));
            // The nested braces matter: the outermost pair makes the array of rows, the next one
            // the row object, and the innermost ones its key and value pairs. A single row
            // therefore still arrives as a list of one.
            server.on("GET", kWithdrawals,
                      FakeReply::envelope(pageJson({{{"id", "wd-1"},
                                                     {"amount_minor", 20000},
                                                     {"status", "requested"},
                                                     {"recipient_label", "招商银行 尾号6621"},
                                                     {"reason", "预计次日到账"}}})));
            server.on("GET", kAppeals, FakeReply::envelope(pageJson(json::array())));
            server.on("GET", kLedger, FakeReply::envelope(ledgerRows()));
            server.on("GET", kRecipients, FakeReply::envelope(recipients()));
            // Runs after the defaults, so that a test's reply for the same path takes their place.
            // The check is needed because calling an empty std::function throws.
            if (answer)
                answer(*this);
        });
        // The result of the wait is dropped on purpose of simplicity in the constructor: a label
        // may appear before the service's data does, so each test still has to wait for a text or
        // widget of its own.
        settle();
        waitFor([this] { return !visibleLabels().isEmpty(); });
        settle();
    }

    // Returns the first match that is visible within the window, or null. isVisibleTo asks whether
    // the widget would show if the window did, so the answer does not depend on the window being
    // on screen, and a widget on a hidden page is passed over.
    template <typename W = QWidget> W *find(const QString &name)
    {
        for (W *widget : window().findChildren<W *>(name))
            if (widget->isVisibleTo(&window()))
                return widget;
        return nullptr;
    }
    // Looks the widget up again once the wait is over. After a time-out the result is null, so the
    // caller has to check it before use.
    template <typename W = QWidget> W *waitFind(const QString &name)
    {
        waitFor([&] { return find<W>(name) != nullptr; });
        return find<W>(name);
    }
    // The texts come in the order of the widget tree, which need not be the order on screen. That
    // is enough for `shows`; a check of the order needs labelsTopDown.
    QStringList visibleLabels()
    {
        QStringList out;
        for (QLabel *label : window().findChildren<QLabel *>())
            if (label->isVisibleTo(&window()))
                out << label->text();
        return out;
    }
    // The shown texts as they read from the top of the window down.
    QStringList labelsTopDown()
    {
        QList<std::pair<QPoint, QString>> placed;
        for (QLabel *label : window().findChildren<QLabel *>())
            if (label->isVisibleTo(&window()))
                placed.append({label->mapTo(&window(), QPoint()), label->text()});
        // Compares y first and x second, so labels with the same top edge read from left to right:
        // (10,40), then (200,40), then (10,60). Positions are mapped to the window beforehand,
        // since a label's own position is relative to its parent. The stable sort keeps tree order
        // for labels at the same point.
        std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) {
            return std::pair(a.first.y(), a.first.x()) < std::pair(b.first.y(), b.first.x());
        });
        QStringList out;
        for (const auto &[at, text] : placed)
            out << text;
        return out;
    }
    // The whole text of one label has to match. A part of a longer text does not count, nor does
    // the caption of a button.
    bool shows(const QString &text) { return visibleLabels().contains(text); }
    bool waitShows(const QString &text)
    {
        return waitFor([&] { return shows(text); });
    }
    QPushButton *buttonText(const QString &text)
    {
        for (QPushButton *b : window().findChildren<QPushButton *>())
            if (b->isVisibleTo(&window()) && b->text() == text)
                return b;
        return nullptr;
    }
    // Null while the form is closed and also while the recipients page covers it, which is how
    // `pick` can tell that the form is back.
    CompanionWithdrawalPage *withdrawalPage()
    {
        return find<CompanionWithdrawalPage>(QStringLiteral("companion_withdrawal_page"));
    }
    CompanionRecipientsPage *recipientsPage()
    {
        return find<CompanionRecipientsPage>(QStringLiteral("companion_recipients_page"));
    }
    // The object name ends in the id the service gave, so "rcp-1" is looked up as
    // companion_recipient_rcp-1.
    MineSettingRow *recipientRow(const char *id)
    {
        return find<MineSettingRow>(QStringLiteral("companion_recipient_") + QLatin1String(id));
    }
    // Empty unless the benefits page itself is visible and has a bar. Waiting for a message here
    // therefore also waits until the form has made way for the view beneath it.
    QString snack()
    {
        auto *page = find<CompanionBenefitsPage>(QStringLiteral("companion_benefits_page"));
        OrvatSnackBar *bar = page ? OrvatSnackBar::current(page) : nullptr;
        return bar ? bar->message() : QString();
    }
    // Picks the recipient `id` through the recipients page of the form.
    void pick(const char *id)
    {
        // The form has to be showing already, as its pointer is used unchecked. The ASSERTs below
        // leave only this helper when they fail: the test is marked as failed, but the caller
        // carries on.
        withdrawalPage()->recipientRow()->click();
        ASSERT_TRUE(waitFor([&] { return recipientRow(id) != nullptr; }));
        settle();
        recipientRow(id)->click();
        // Both halves are needed: the list has to be gone and the form visible again before the
        // caller types or submits.
        ASSERT_TRUE(waitFor([&] { return recipientsPage() == nullptr && withdrawalPage(); }));
        settle();
    }
};

TEST(CompanionLedgerRowTest, SignColourAndFallbackFollowTheDeltaAndAsset)
{
    const QColor green(0x1E, 0x5E, 0x44);
    const QColor dark(0x1C, 0x1F, 0x1B);
    struct Case
    {
        const char *asset;
        qint64 delta;
        const char *reason;
        const char *amount;
        QColor color;
        const char *shownReason;
    };
    // Cash deltas are in fen, so 12000 becomes +¥120.00, and a minus follows the currency sign, as
    // in ¥-10.00. Points are whole numbers with the unit behind them. Only a delta above zero gets
    // the plus and the green; zero is shown like a debit, without a sign.
    const Case cases[] = {
        {"cash", 12000, "服务收入", "+¥120.00", green, "服务收入"},
        {"cash", -1000, "平台服务费调整", "¥-10.00", dark, "平台服务费调整"},
        {"cash", 0, "", "¥0.00", dark, "账户变动"},
        {"points", 300, "好评奖励", "+300积分", green, "好评奖励"},
        {"points", -50, "", "-50积分", dark, "账户变动"},
        {"", 5, "旧记录", "+5积分", green, "旧记录"}, // not "cash": counted in points
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        CompanionBenefitItem item;
        item.id = QStringLiteral("r");
        item.asset = QString::fromUtf8(c.asset);
        item.delta = c.delta;
        item.reason = QString::fromUtf8(c.reason);
        item.createdAt = QDateTime::fromString(QStringLiteral("2026-12-10T02:00:00Z"), Qt::ISODate);
        CompanionLedgerRow row(item);
        EXPECT_EQ(row.amountLabel()->text(), QString::fromUtf8(c.amount));
        EXPECT_EQ(row.amountLabel()->palette().color(QPalette::WindowText), c.color);
        EXPECT_EQ(row.reasonLabel()->text(), QString::fromUtf8(c.shownReason));
        // The row has to convert to Beijing time itself: 02:00 UTC plus eight hours is 10:00,
        // whatever time zone the machine running the test is set to.
        EXPECT_EQ(row.timeLabel()->text(), QStringLiteral("2026-12-10 10:00（北京时间）"));
    }
}

TEST(CompanionIncomePageTest, TheViewListsBalanceRulesRecordsAndLedgerInOrder)
{
    IncomeScreen screen(QStringLiteral("/companion/benefits?tab=income"), account(35000));
    // The ledger and the account come from separate requests that may finish in either order. Both
    // have to be on screen before the labels are collected, because that happens just once.
    ASSERT_TRUE(screen.waitShows(QStringLiteral("+¥180.00")));
    ASSERT_TRUE(screen.waitShows(QStringLiteral("¥350.00")));
    screen.settle();
    const QStringList shown = screen.labelsTopDown();
    // A selection in order, not the full list: other labels may lie in between. The ¥300.00 is the
    // balance of ¥350.00 rounded down to a multiple of ¥100.
    const QStringList expected = {
        QStringLiteral("可提现余额"),
        QStringLiteral("¥350.00"),
        QStringLiteral("冻结金额 ¥200.00"),
        QStringLiteral("按余额计算最多可提 ¥300.00"),
        QStringLiteral("提交后预计次日到账，实际以渠道打款结果为准。"),
        QStringLiteral("提现记录"),
        QStringLiteral("¥200.00"),
        QStringLiteral("招商银行 尾号6621"),
        QStringLiteral("收入流水"),
        QStringLiteral("服务收入 · 外滩城市漫步"),
        QStringLiteral("账户变动"),
    };
    qsizetype at = -1;
    for (const QString &text : expected) {
        SCOPED_TRACE(text.toStdString());
        // The search starts behind the last hit, so a text that also occurs earlier cannot satisfy
        // it. A miss gives -1, which fails even for the first text, and leaves `at` where it was,
        // so the later texts are still checked against the last one found.
        const qsizetype found = shown.indexOf(text, at + 1);
        EXPECT_GT(found, at) << "missing or out of order";
        if (found > at)
            at = found;
    }
    EXPECT_FALSE(screen.shows(QStringLiteral("存在待抵扣款项，暂不可提现。")));
    EXPECT_TRUE(screen.buttonText(QStringLiteral("申请提现"))->isEnabled());
    EXPECT_NE(screen.buttonText(QStringLiteral("申诉提现记录")), nullptr);
    // The list reads each row out by what it shows.
    QStringList spoken;
    QAbstractItemModel *model = screen.page<CompanionBenefitsPage>()->list()->model();
    // Reads the model and not the widgets, so rows that are not laid out at the moment are covered
    // too.
    for (int row = 0; row < model->rowCount(); ++row)
        spoken << model->data(model->index(row, 0), Qt::AccessibleTextRole).toString();
    // Each text has to equal what a whole row reads out. A withdrawal joins its amount and its
    // status: 20000 with "requested" gives ¥200.00 申请中.
    for (const char *text : {"可提现余额", "申请提现", "收款账户", "提现记录", "¥200.00 申请中",
                             "收入流水", "服务收入 · 外滩城市漫步 +¥180.00", "账户变动 ¥-10.00"})
        EXPECT_TRUE(spoken.contains(QString::fromUtf8(text))) << text;
    // The view has to ask for cash entries itself, because the fake service returns the same rows
    // whatever the query says. At least one request exists here, since a ledger row was shown
    // above.
    EXPECT_EQ(screen.server.requestsTo("GET", kLedger)
                  .first()
                  .query.queryItemValue(QStringLiteral("asset")),
              QStringLiteral("cash"));
}

TEST(CompanionIncomePageTest, ReasonsAndAccountNamesFromTheServiceShowAsTyped)
{
    test::OutsideTextProbe probe;
    // The same marked-up text goes into the ledger reason, the recipient's label and the
    // withdrawal reason, so each place where the view shows words from the service is put to the
    // test at once.
    const std::string written = probe.markup(QStringLiteral("服务收入")).toStdString();
    IncomeScreen screen(
        QStringLiteral("/companion/benefits?tab=income"), account(35000),
        [&written](IncomeScreen &s) {
            s.server.on("GET", kLedger,
                        FakeReply::envelope(pageJson({{{"id", "l-1"},
                                                       {"reason", written},
                                                       {"delta", 18000},
                                                       {"asset", "cash"},
                                                       {"created_at", "2026-12-10T02:00:00Z"}}})));
            s.server.on("GET", kWithdrawals,
                        FakeReply::envelope(pageJson({{{"id", "wd-1"},
                                                       {"amount_minor", 20000},
                                                       {"status", "requested"},
                                                       {"recipient_label", written},
                                                       {"reason", written}}})));
        });
    ASSERT_TRUE(screen.waitShows(QStringLiteral("+¥180.00")));
    screen.settle();
    auto *page = screen.page<CompanionBenefitsPage>();
    // Grabbing the page makes it paint. A label that took the text as rich text would have tried
    // to load its picture by then, so the probe is asked only afterwards.
    page->grab();
    EXPECT_TRUE(screen.shows(QString::fromStdString(written)));
    EXPECT_EQ(probe.markupLabels(page), QStringList());
    EXPECT_EQ(probe.pictureOpenings(), 0);
}

TEST(CompanionIncomePageTest, TheRecipientsRowOpensTheListInViewMode)
{
    IncomeScreen screen(QStringLiteral("/companion/benefits?tab=income"), account(35000));
    auto *row = screen.waitFind<MineSettingRow>(QStringLiteral("companion_income_recipients"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->subtitle(), QStringLiteral("查看账户及核验状态"));
    row->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.recipientRow("rcp-2") != nullptr; }));
    screen.settle();
    EXPECT_EQ(screen.recipientsPage()->scaffold()->title(), QStringLiteral("收款账户"));
    // Both rows show in full, the pending one too, and neither closes the page.
    for (const char *id : {"rcp-1", "rcp-2"}) {
        MineSettingRow *r = screen.recipientRow(id);
        EXPECT_TRUE(r->rowEnabled()) << id;
        EXPECT_FALSE(r->showsChevron()) << id;
        r->click();
    }
    // Lets a close that the clicks might have started take effect first; without it the next check
    // could pass too early.
    screen.settle();
    EXPECT_NE(screen.recipientsPage(), nullptr);
    EXPECT_EQ(screen.recipientRow("rcp-2")->title(), QStringLiteral("支付宝 ***8821"));
    EXPECT_EQ(screen.recipientRow("rcp-2")->subtitle(), QStringLiteral("审核中"));

    // Past the 500 ms after the push that opened this page.
    screen.advance(std::chrono::milliseconds(600));
    screen.find<QPushButton>(QStringLiteral("companion_recipients_help"))->click();
    EXPECT_TRUE(screen.waitFor([&] { return screen.router().location() == "/mine/help"; }));
}

TEST(CompanionIncomePageTest, AFenOfDebtOrTooLittleCashDisablesEveryWayToWithdraw)
{
    struct Case
    {
        const char *name;
        json summary;
        const char *incomeLine;     // null: none
        const char *withdrawalLine; // null: none
    };
    // Each case misses by a single fen. 9999 is one short of the smallest withdrawal of ¥100, and
    // a debt of 1 blocks everything although ¥350.00 is available. The two pages word the debt
    // differently, hence two lines.
    const Case cases[] = {
        {"¥99.99", account(9999), nullptr, nullptr},
        {"one fen of debt", account(35000, 1), "存在待抵扣款项，暂不可提现。",
         "存在待抵扣款项，暂不可申请提现。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IncomeScreen income(QStringLiteral("/companion/benefits?tab=income"), c.summary);
        ASSERT_TRUE(income.waitFor([&] { return income.buttonText(QStringLiteral("申请提现")); }));
        EXPECT_FALSE(income.buttonText(QStringLiteral("申请提现"))->isEnabled());
        if (c.incomeLine) {
            EXPECT_TRUE(income.shows(QString::fromUtf8(c.incomeLine)));
            EXPECT_TRUE(income.shows(QStringLiteral("待抵扣金额 ¥0.01")));
        }

        // The form gets a screen and a service of its own, so the count of POST requests below
        // covers the form alone.
        IncomeScreen form(QStringLiteral("/companion/benefits/withdrawal"), c.summary);
        ASSERT_TRUE(form.waitFor(
            [&] { return form.withdrawalPage() && form.shows(QStringLiteral("可提现余额")); }));
        CompanionWithdrawalPage *page = form.withdrawalPage();
        EXPECT_FALSE(page->fillButton()->isEnabled());
        EXPECT_FALSE(page->submitButton()->isEnabled());
        if (c.withdrawalLine) {
            EXPECT_TRUE(form.shows(QString::fromUtf8(c.withdrawalLine)));
        }
        // Enter does not get round the disabled button.
        page->amountField()->setText(QStringLiteral("100"));
        // Calls the form's own submit, as Enter would, past the disabled button. In the debt case
        // 100 is an amount the rules allow, so it has to be the account that stops it, and
        // quietly: no request and no error text.
        page->submit();
        form.settle();
        EXPECT_EQ(form.server.count("POST", kWithdrawals), 0);
        EXPECT_TRUE(page->errorText().isEmpty());
    }
}

TEST(CompanionIncomePageTest, TheFormFillsTheMaximumAndRefusesWhatTheRulesForbid)
{
    IncomeScreen screen(QStringLiteral("/companion/benefits/withdrawal"), account(35000));
    ASSERT_TRUE(screen.waitShows(QStringLiteral("本次最多可提 ¥300.00")));
    CompanionWithdrawalPage *page = screen.withdrawalPage();
    ASSERT_TRUE(page->fillButton()->isEnabled());
    page->fillButton()->click();
    // 35000 fen is rounded down to 30000 and written with two decimals.
    EXPECT_EQ(page->amountField()->text(), QStringLiteral("300.00"));

    page->submit();
    // The amount just filled in is valid, so the missing recipient is the one thing left to
    // refuse.
    EXPECT_EQ(page->errorText(), QStringLiteral("请选择已核验收款账户")) << "no recipient yet";
    page->amountField()->setText(QStringLiteral("300"));
    // setText emits textChanged but not textEdited, so the form has to clear its error on the
    // former for this to hold.
    EXPECT_TRUE(page->errorText().isEmpty()) << "typing clears the error";
    EXPECT_FALSE(page->errorLabel()->isVisibleTo(&screen.window()));

    screen.pick("rcp-1");
    EXPECT_EQ(page->recipientRow()->title(), QStringLiteral("招商银行 尾号6621"));
    // 350 is the whole balance and 150 lies below it, but neither is a multiple of 100; 99 is
    // below the smallest step. 100.5 has a fraction, and 1e4 is a number to many parsers but must
    // not pass as an amount. A recipient is picked by now, so only the amount can be refused.
    for (const char *text : {"350", "99", "150", "100.5", "1e4", "", "abc"}) {
        SCOPED_TRACE(text);
        // Each text differs from the one before, so setting it clears the previous error and the
        // message checked below comes from this submit.
        page->amountField()->setText(QString::fromUtf8(text));
        page->submit();
        EXPECT_EQ(page->errorText(), QStringLiteral("请输入不超过可提现余额的100元整数倍"));
        EXPECT_TRUE(page->errorLabel()->isVisibleTo(&screen.window()));
    }
    screen.settle();
    EXPECT_EQ(screen.server.count("POST", kWithdrawals), 0);
}

TEST(CompanionIncomePageTest, APendingRecipientCannotBePicked)
{
    IncomeScreen screen(QStringLiteral("/companion/benefits/withdrawal"), account(35000));
    ASSERT_TRUE(screen.waitShows(QStringLiteral("本次最多可提 ¥300.00")));
    screen.withdrawalPage()->recipientRow()->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.recipientRow("rcp-2") != nullptr; }));
    screen.settle();
    EXPECT_EQ(screen.recipientsPage()->scaffold()->title(), QStringLiteral("选择收款账户"));
    MineSettingRow *pending = screen.recipientRow("rcp-2");
    EXPECT_FALSE(pending->rowEnabled());
    EXPECT_FALSE(pending->isTappable());
    // Clicks the row anyway, because looking disabled is not enough: the click must neither pick
    // the account nor close the page.
    pending->click();
    screen.settle();
    EXPECT_NE(screen.recipientsPage(), nullptr) << "still open";
    // When picking, the chevron marks the rows that can be chosen. In view mode the same verified
    // row has none.
    EXPECT_TRUE(screen.recipientRow("rcp-1")->showsChevron());
    // Assistive technology reads the pending row as unavailable.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(pending);
    // The query may return null when a widget has no accessible interface, and the next line
    // dereferences the node.
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->state().disabled);
}

TEST(CompanionIncomePageTest, TheRecipientsPagesGoForwardAndBack)
{
    IncomeScreen screen(
        QStringLiteral("/companion/benefits/recipients"), account(35000), [](IncomeScreen &s) {
            // Answers by the cursor of the request. "p2" gets the second page, whose null cursor
            // ends the list; a request without it gets the usual two rows and a pointer to "p2".
            // Going back therefore has to repeat the first request without that cursor.
            s.server.on("GET", kRecipients, [](const test::RecordedRequest &request) {
                if (request.query.queryItemValue(QStringLiteral("cursor")) == "p2")
                    return FakeReply::envelope(pageJson({{{"id", "rcp-9"},
                                                          {"status", "verified"},
                                                          {"recipient_label", "第二页"}}}));
                return FakeReply::envelope(pageJson(recipients()["items"], "p2"));
            });
        });
    ASSERT_TRUE(screen.waitFor([&] { return screen.recipientRow("rcp-1") != nullptr; }));
    EXPECT_EQ(screen.find<QPushButton>(QStringLiteral("companion_recipients_previous")), nullptr);
    screen.find<QPushButton>(QStringLiteral("companion_recipients_next"))->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.recipientRow("rcp-9") != nullptr; }));
    screen.settle();
    // The page keeps one cursor for each page on the way to the current one, the first included:
    // two after going forward, one again after going back.
    EXPECT_EQ(screen.recipientsPage()->cursors().size(), 2);
    EXPECT_EQ(screen.find<QPushButton>(QStringLiteral("companion_recipients_next")), nullptr);
    screen.find<QPushButton>(QStringLiteral("companion_recipients_previous"))->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.recipientRow("rcp-1") != nullptr; }));
    EXPECT_EQ(screen.recipientsPage()->cursors().size(), 1);
}

TEST(CompanionIncomePageTest, AnApplicationClosesThePageAndTheViewSaysSo)
{
    IncomeScreen screen(
        QStringLiteral("/companion/benefits?tab=income"), account(35000), [](IncomeScreen &s) {
            s.server.on("POST", kWithdrawals,
                        FakeReply::envelope(
                            {{"id", "wd-2"}, {"amount_minor", 30000}, {"status", "requested"}}));
        });
    ASSERT_TRUE(screen.waitFor([&] {
        // Waits for the button to be enabled and not just present, because click() on a disabled
        // button does nothing.
        auto *apply = screen.buttonText(QStringLiteral("申请提现"));
        return apply && apply->isEnabled();
    }));
    screen.buttonText(QStringLiteral("申请提现"))->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.withdrawalPage() != nullptr; }));
    ASSERT_TRUE(screen.waitShows(QStringLiteral("本次最多可提 ¥300.00")));
    screen.pick("rcp-1");
    // The account has been read already, so only a count above this one proves a new read after
    // the application.
    const int accountReads = screen.server.count("GET", kAccount);
    json used = account(5000);
    used["withdrawal_used_today"] = true;
    // Has to be set before the submit, since the view reads the account again once the form has
    // closed. From then on the service says that today's withdrawal is used, which the view must
    // pick up without being reopened.
    screen.server.on("GET", kAccount, FakeReply::envelope(used));
    // The spaces are deliberate: the form has to trim them and still send 30000 fen.
    screen.withdrawalPage()->amountField()->setText(QStringLiteral(" 300 "));
    screen.withdrawalPage()->submitButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.snack() == kApplied; }));
    EXPECT_EQ(screen.withdrawalPage(), nullptr);
    const auto posts = screen.server.requestsTo("POST", kWithdrawals);
    // Stops the test if the count is wrong, as the lines below index into the list.
    ASSERT_EQ(posts.size(), 1);
    // Compares the entire body, so an extra or missing field fails too. The version is the 7 from
    // the summary the form was showing.
    EXPECT_EQ(posts[0].jsonBody(),
              json({{"amount_minor", 30000}, {"recipient_id", "rcp-1"}, {"expected_version", 7}}));
    EXPECT_TRUE(posts[0].header("idempotency-key").has_value());
    EXPECT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kAccount) > accountReads; }))
        << "the summary is read again";
    EXPECT_TRUE(screen.waitShows(QStringLiteral("今日已申请提现，请明日再试。")));
    ASSERT_NE(screen.buttonText(QStringLiteral("申请提现")), nullptr);
    EXPECT_FALSE(screen.buttonText(QStringLiteral("申请提现"))->isEnabled());
}

TEST(CompanionIncomePageTest, AFailedApplicationKeepsTheInputAndResendsTheSameKey)
{
    IncomeScreen screen(
        QStringLiteral("/companion/benefits/withdrawal"), account(35000), [](IncomeScreen &s) {
            // The first application meets this queued failure and the second the standing reply
            // below, so one screen goes through a failure and a retry.
            s.server.enqueue("POST", kWithdrawals,
                             FakeReply::envelope(nullptr, 50304, "渠道忙", 503));
            s.server.on("POST", kWithdrawals, FakeReply::envelope({{"id", "wd-2"}}));
        });
    ASSERT_TRUE(screen.waitShows(QStringLiteral("本次最多可提 ¥300.00")));
    screen.pick("rcp-1");
    CompanionWithdrawalPage *page = screen.withdrawalPage();
    page->amountField()->setText(QStringLiteral("200"));
    page->submitButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return !page->scaffold()->errorBannerText().isEmpty(); }));
    // The banner shows the app's wording for this failure and not the message 渠道忙 that the service
    // sent.
    EXPECT_EQ(page->scaffold()->errorBannerText(),
              QStringLiteral("支付或提现渠道暂不可用，请查看订单或收入记录核对处理状态。"));
    EXPECT_EQ(page->amountField()->text(), QStringLiteral("200"));
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("提交提现申请"));
    ASSERT_TRUE(page->submitButton()->isEnabled());

    page->submitButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", kWithdrawals) == 2; }));
    const auto posts = screen.server.requestsTo("POST", kWithdrawals);
    // After a failure the client cannot know whether the service acted on the request. Repeating
    // the key with an identical body lets the service recognise the retry as the same application
    // and not a second withdrawal.
    EXPECT_EQ(posts[0].header("idempotency-key"), posts[1].header("idempotency-key"));
    EXPECT_EQ(posts[0].body, posts[1].body);
}

TEST(CompanionIncomePageTest, Snapshots)
{
    test::applyAppTheme();
    const struct
    {
        const char *location;
        const char *name;
        const char *loaded; // a text shown once the page has its data; null: a recipient row
    } pages[] = {
        {"/companion/benefits?tab=income", "companion_income_view", "+¥180.00"},
        {"/companion/benefits/withdrawal", "companion_withdrawal_page", "本次最多可提 ¥300.00"},
        {"/companion/benefits/recipients?pick=1", "companion_recipients_pick", nullptr},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.name);
        // A debt of ¥1.00 brings the debt lines into the pictures, while the amounts waited for
        // stay the same. The window is 900 high here, so the awaited ledger row has to fit into
        // that.
        IncomeScreen screen(QString::fromUtf8(p.location), account(35000, 100), {},
                            QSize(420, 900));
        // A failed wait stops the test before a half-loaded page is saved. The recipients page is
        // recognised by its first row, found by object name, because its entry names no text.
        ASSERT_TRUE(p.loaded ? screen.waitShows(QString::fromUtf8(p.loaded))
                             : screen.waitFor([&] { return screen.recipientRow("rcp-1"); }));
        screen.settle();
        test::saveSnapshots(screen.window(), QString::fromUtf8(p.name));
    }
}

} // namespace
} // namespace orvat
