// The points mall and the points view against a loopback service: item rows
// by stock and threshold, redeeming through the confirmation, the redemption
// records, the pulls that read the account again, the points card and the
// points ledger.
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/tabs/orvat_header_tab_view.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/pages/companion/benefits/companion_benefit_widgets.h"
#include "app/pages/companion/benefits/companion_benefits_page.h"
#include "app/pages/companion/benefits/companion_mall_view.h"
#include "app/pages/companion/benefits/companion_points_hero.h"
#include "framework/routing/router.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;

// Strings at namespace scope are initialised from top to bottom within a file, so kBase has to
// stay above the paths built from it.
const QString kBase = QStringLiteral("/api/v1/companion");
const QString kStatus = kBase + QStringLiteral("/status");
const QString kAccount = kBase + QStringLiteral("/benefits/account");
const QString kItems = kBase + QStringLiteral("/mall/items");
const QString kCoupons = kBase + QStringLiteral("/coupons");
const QString kLedger = kBase + QStringLiteral("/benefits/ledger");
// The snack bar text expected after an accepted redemption or cancellation. The refusal test
// checks that it does not appear.
const QString kSubmitted = QStringLiteral("已提交，请以记录中的处理状态为准");

// Wraps items as one page of a cursor list. Without next, next_cursor is sent as an explicit JSON
// null, not left out; the calls here all do so, which makes each list one page long.
json pageJson(json items, std::optional<const char *> next = std::nullopt)
{
    return {{"items", std::move(items)}, {"next_cursor", next ? json(*next) : json(nullptr)}};
}

// The defaults give 680 points with nothing frozen or owed, so a test that wants the extra lines
// on the points card passes its own amounts.
json account(qint64 points = 680, qint64 frozen = 0, qint64 debt = 0)
{
    return {{"version", 3},
            {"available_points", points},
            {"frozen_points", frozen},
            {"points_debt", debt},
            {"available_cash_minor", 0}};
}

// Money is in minor units: the fixed discount of 2000 is shown as ¥20.00 and a minOrder of 15000
// as 满¥150.00使用, while 0 means no threshold. Version 3 is the value a redemption has to send back
// as expected_version.
json item(const char *id, const char *title, qint64 stock, qint64 minOrder, qint64 cost = 200,
          const char *rules = "每笔订单限用一张")
{
    return {{"id", id},
            {"version", 3},
            {"title", title},
            {"rules", rules},
            {"discount_minor", 2000},
            {"min_order_minor", minOrder},
            {"points_cost", cost},
            {"stock", stock},
            {"valid_days", 30},
            {"per_user_limit", 2}};
}

// A redeemed coupon as the records list receives it. The threshold is fixed at 0, and expiresAt is
// a UTC time that, together with status, decides the label on the ticket.
json coupon(const char *id, const char *title, const char *status, const QString &expiresAt,
            qint64 cost = 200)
{
    return {{"id", id},
            {"version", 2},
            {"title", title},
            {"status", status},
            {"rules", ""},
            {"discount_minor", 2000},
            {"min_order_minor", 0},
            {"points_cost", cost},
            {"expires_at", expiresAt.toStdString()}};
}

// Runs the benefits page behind a router and a fake service, and finds widgets by what is visible
// on it. The constructor returns after waiting for the first loads. Lookups give null or an empty
// string when nothing matches, so tests can poll them in waitFor() and must check the result
// before using it.
class MallScreen : public test::RoutedPageScreen
{
public:
    // answer runs after the default replies are registered, so a reply it sets for the same method
    // and path takes the place of the default. This is how a test changes one endpoint and keeps
    // the others.
    explicit MallScreen(const QString &tab, const std::function<void(MallScreen &)> &answer = {},
                        QSize size = QSize(420, 1600))
    {
        build(
            {},
            [](ProviderContainer &c) {
                // The builder holds the container by reference, so the container has to outlive
                // the routes made here.
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/companion/benefits"),
                          .builder = [&c](const RouteState &state) -> QWidget * {
                              // A location without a tab parameter opens the mall.
                              return new CompanionBenefitsPage(
                                  c, state.queryParameter(QStringLiteral("tab"))
                                         .value_or(QStringLiteral("mall")));
                          }},
                };
            },
            size);
        open(QStringLiteral("/companion/benefits?tab=") + tab, [&] {
            server.on("GET", kStatus,
                      FakeReply::envelope({{"enabled", true},
                                           {"history_enabled", true},
                                           {"sales_enabled", true},
                                           {"provider_status", "none"}}));
            server.on("GET", kAccount, FakeReply::envelope(account()));
            // The three items cover the states that the row test compares: in stock with a
            // threshold, in stock without one, and out of stock. A braced list of JSON objects
            // becomes an array here, because nlohmann builds an object only from pairs that start
            // with a string.
            server.on("GET", kItems,
                      FakeReply::envelope(pageJson({item("m-1", "城市漫步立减券", 5, 15000),
                                                    item("m-2", "通用抵扣券", 9, 0, 120),
                                                    item("m-3", "夜游体验券", 0, 20000, 300)})));
            // json::array() sends an empty list; a default-constructed json would send null
            // instead.
            server.on("GET", kCoupons, FakeReply::envelope(pageJson(json::array())));
            server.on("GET", kLedger, FakeReply::envelope(pageJson(json::array())));
            if (answer)
                answer(*this);
        });
        // The page exists before its replies have arrived, so waiting for page() alone would let a
        // test read a half-loaded screen. The result is not checked here, so a timeout shows up in
        // the test's own expectations.
        waitFor([this] { return page() && !loading(); });
        settle();
    }

    // Looked up on each call, not cached, so a page that navigation has replaced is not used after
    // its deletion. Null until the router has built one.
    CompanionBenefitsPage *page()
    {
        const auto pages = window().findChildren<CompanionBenefitsPage *>();
        return pages.isEmpty() ? nullptr : pages.first();
    }
    // Null on the points view as well, where the page has no mall.
    CompanionMallView *mall() { return page() ? page()->mall() : nullptr; }

    // Combines three signs of an unfinished load: a list still on its first page, a request that
    // has not reached the service yet, and a visible 正在加载… label. The request counts cover the
    // moment before a read goes out, when the other two signs may not show. Items are expected
    // only if there is a mall, or the points view would never count as loaded.
    bool loading()
    {
        for (int tab : {0, 1}) {
            auto *list = mall() ? mall()->list(tab) : nullptr;
            if (list && list->state().snapshot().firstPageLoading)
                return true;
        }
        return server.count("GET", kAccount) == 0 || (mall() && server.count("GET", kItems) == 0) ||
               !visibleWidgets<QLabel>(QStringLiteral("正在加载…")).isEmpty();
    }

    // Visibility is judged relative to the window, so the result does not depend on the window
    // itself being on screen. The text filter applies to labels alone and is ignored for other
    // types. A null string, the default, matches all labels, while an empty string that is not
    // null matches only labels without text.
    template <typename W> QList<W *> visibleWidgets(const QString &text = {})
    {
        QList<W *> out;
        for (W *w : window().findChildren<W *>()) {
            if (!w->isVisibleTo(&window()))
                continue;
            if constexpr (std::is_base_of_v<QLabel, W>) {
                if (!text.isNull() && w->text() != text)
                    continue;
            }
            out << w;
        }
        return out;
    }
    bool shows(const QString &text) { return !visibleWidgets<QLabel>(text).isEmpty(); }

    // The visible ticket titled `title`.
    CompanionCouponTicket *ticket(const QString &title)
    {
        // Hidden tickets must not match, since both lists can hold the same title, as 城市漫步立减券 does
        // in the snapshot test.
        for (auto *t : visibleWidgets<CompanionCouponTicket>())
            if (t->text() == title)
                return t;
        return nullptr;
    }
    // The visible row (of `name`) holding the ticket titled `title`.
    QWidget *row(const QString &title, const QString &name)
    {
        CompanionCouponTicket *t = ticket(title);
        // Climbs from the ticket through its parents until the object name fits. A null ticket
        // skips the loop, so a missing ticket and a wrong row name both end in null.
        for (QWidget *w = t; w; w = w->parentWidget())
            if (w->objectName() == name)
                return w;
        return nullptr;
    }
    // Accepts a null row so that the result of row() can be passed straight in. Null therefore
    // means either no row or no such button.
    QPushButton *buttonIn(QWidget *row, const QString &name)
    {
        return row ? row->findChild<QPushButton *>(name) : nullptr;
    }
    OrvatAlertDialog *dialog()
    {
        // A dialog that is closing can still be a visible child of the window. Skipping it keeps a
        // test from pressing buttons on the dialog it has just dismissed.
        for (OrvatAlertDialog *d : window().findChildren<OrvatAlertDialog *>())
            if (d->isVisible() && !d->isClosing())
                return d;
        return nullptr;
    }
    QString dialogTitle()
    {
        OrvatAlertDialog *d = dialog();
        auto *title = d ? qobject_cast<QLabel *>(d->titleWidget()) : nullptr;
        return title ? title->text() : QString();
    }
    // Clicks the action whose label matches exactly, and gives false if there is no open dialog or
    // no such action.
    bool pressDialog(const QString &label)
    {
        if (!dialog())
            return false;
        for (QWidget *action : dialog()->actions())
            if (auto *b = qobject_cast<QAbstractButton *>(action); b && b->text() == label) {
                // The click may close the dialog and settle() may delete it, so the loop must
                // return here and not go on to the remaining actions.
                b->click();
                settle();
                return true;
            }
        return false;
    }
    QString snack()
    {
        OrvatSnackBar *bar = OrvatSnackBar::current(page());
        return bar ? bar->message() : QString();
    }
    // For screens opened on the mall only, because mall() is null on the points view. A tab's list
    // may not exist until the tab is shown, and loading() passes over a null list, so the list is
    // awaited first.
    void showTab(int tab)
    {
        mall()->tabs()->setCurrentIndex(tab);
        waitFor([&] { return mall()->list(tab) != nullptr; });
        waitFor([&] { return !loading(); });
        settle();
    }
    CompanionPointsHero *hero()
    {
        const auto heroes = visibleWidgets<CompanionPointsHero>();
        return heroes.isEmpty() ? nullptr : heroes.first();
    }
};

// Splits the ticket's accessible description at the full-width comma into amount, condition,
// validity and status. For instance "¥20.00，满¥150.00使用，有效30天 · 每人限兑2次，200 积分" gives four entries.
// A comma of that kind inside one of the texts would add an entry and shift those after it.
QStringList ticketLines(CompanionCouponTicket *ticket)
{
    return ticket ? ticket->accessibleDescription().split(QStringLiteral("，")) : QStringList();
}

TEST(CompanionMallViewTest, ItemRowsFollowStockAndThreshold)
{
    MallScreen screen(QStringLiteral("mall"));
    ASSERT_NE(screen.mall(), nullptr);
    EXPECT_EQ(screen.mall()->currentIndex(), CompanionMallView::Items);
    // The expected texts follow from the default items. Stock 5, threshold 15000 and cost 200 give
    // 满¥150.00使用, 200 积分 and an enabled button. Stock 0 changes the button to 已兑完 and disables it,
    // but the price of 300 stays on the ticket.
    const struct
    {
        const char *title;
        const char *condition;
        const char *status;
        const char *button;
        bool enabled;
    } cases[] = {
        {"城市漫步立减券", "满¥150.00使用", "200 积分", "兑换", true},
        {"通用抵扣券", "可用于抵扣适用服务费用", "120 积分", "兑换", true},
        {"夜游体验券", "满¥200.00使用", "300 积分", "已兑完", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const QString title = QString::fromUtf8(c.title);
        ASSERT_TRUE(screen.waitFor([&] { return screen.ticket(title) != nullptr; }));
        EXPECT_EQ(ticketLines(screen.ticket(title)),
                  QStringList({"¥20.00", QString::fromUtf8(c.condition), "有效30天 · 每人限兑2次",
                               QString::fromUtf8(c.status)}));
        QPushButton *redeem =
            screen.buttonIn(screen.row(title, "companion_mall_item_row"), "companion_mall_redeem");
        ASSERT_NE(redeem, nullptr);
        EXPECT_EQ(redeem->text(), QString::fromUtf8(c.button));
        EXPECT_EQ(redeem->isEnabled(), c.enabled);
    }
}

TEST(CompanionMallViewTest, TappingAnItemShowsItsRules)
{
    MallScreen screen(QStringLiteral("mall"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.ticket("夜游体验券") != nullptr; }));
    // The tap goes to the ticket, not to its redeem button, and the item is the one out of stock,
    // so its rules stay readable although it cannot be redeemed.
    screen.ticket("夜游体验券")->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialogTitle() == "夜游体验券"; }));
    EXPECT_TRUE(screen.pressDialog("知道了"));
}

// The id a/../b contains slashes and a parent step that would change the path if sent unescaped.
// Replies are registered and requests looked up under the decoded path, while rawPath keeps the
// form that was sent, so both are needed to prove the id travels as one segment.
TEST(CompanionMallViewTest, RedeemingConfirmsThenPostsTheVersionToOneEncodedSegment)
{
    MallScreen screen(QStringLiteral("mall"), [](MallScreen &s) {
        s.server.on(
            "GET", kItems,
            FakeReply::envelope(pageJson({item("a/../b", "远方的券", 4, 0, 260, "限周末")})));
        s.server.on("POST", kItems + QStringLiteral("/a/../b/redemptions"),
                    FakeReply::envelope({{"id", "cpn-new"}}));
    });
    ASSERT_TRUE(screen.waitFor([&] { return screen.ticket("远方的券") != nullptr; }));
    // Counted before the redemption, so that the last check can tell a new read from the first
    // load.
    const int accounts = screen.server.count("GET", kAccount);
    const int items = screen.server.count("GET", kItems);
    QPushButton *redeem =
        screen.buttonIn(screen.row("远方的券", "companion_mall_item_row"), "companion_mall_redeem");
    ASSERT_NE(redeem, nullptr);
    // A double tap opens one confirmation.
    redeem->click();
    redeem->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialogTitle() == "确认兑换？"; }));
    // This counts all dialogs under the window, including hidden ones, so a second confirmation
    // waiting behind the first would fail here.
    EXPECT_EQ(screen.window().findChildren<OrvatAlertDialog *>().size(), 1);
    auto *content = qobject_cast<QLabel *>(screen.dialog()->contentWidget());
    ASSERT_NE(content, nullptr);
    // The cost and the item's own rules are joined by a line break: 260 points and 限周末 give the
    // two lines expected here.
    EXPECT_EQ(content->accessibleName(), QStringLiteral("将扣除260积分。\n限周末"));

    // "返回" sends nothing.
    ASSERT_TRUE(screen.pressDialog("返回"));
    EXPECT_EQ(
        screen.server.requestsTo("POST", kItems + QStringLiteral("/a/../b/redemptions")).size(), 0);

    // Lets 600 ms pass between the cancelled attempt and the next tap. The button is looked up
    // again because the old pointer may not survive a rebuilt row.
    screen.advance(std::chrono::milliseconds(600));
    redeem =
        screen.buttonIn(screen.row("远方的券", "companion_mall_item_row"), "companion_mall_redeem");
    redeem->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialogTitle() == "确认兑换？"; }));
    ASSERT_TRUE(screen.pressDialog("确认兑换"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.snack() == kSubmitted; }));
    const auto sent =
        screen.server.requestsTo("POST", kItems + QStringLiteral("/a/../b/redemptions"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().rawPath, kItems + QStringLiteral("/a%2F..%2Fb/redemptions"));
    // The whole body is compared, so it may hold nothing besides the version that item() gave. For
    // the idempotency key the header has to be present; its value is not compared.
    EXPECT_EQ(sent.first().jsonBody(), json({{"expected_version", 3}}));
    EXPECT_TRUE(sent.first().header("idempotency-key"));
    // The account and the lists are read again.
    EXPECT_TRUE(screen.waitFor([&] {
        return screen.server.count("GET", kAccount) > accounts &&
               screen.server.count("GET", kItems) > items;
    }));
}

// The held reply keeps the command for m-1 open, so the page can be examined while it runs.
// Redeeming m-1 has to disable the button of a different item, m-2, and the refusal has to enable
// it again.
TEST(CompanionMallViewTest, ARunningCommandDisablesRedeemingAndARefusalShowsInTheBanner)
{
    MallScreen screen(QStringLiteral("mall"), [](MallScreen &s) {
        s.server.on("POST", kItems + QStringLiteral("/m-1/redemptions"), FakeReply::held());
    });
    ASSERT_TRUE(screen.waitFor([&] { return screen.ticket("城市漫步立减券") != nullptr; }));
    screen
        .buttonIn(screen.row("城市漫步立减券", "companion_mall_item_row"), "companion_mall_redeem")
        ->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialogTitle() == "确认兑换？"; }));
    ASSERT_TRUE(screen.pressDialog("确认兑换"));
    // The request has to be waiting at the service before release() can answer it.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    ASSERT_TRUE(screen.waitFor([&] {
        // Looked up again at each poll, because the row and its button may be rebuilt when the
        // command's state changes.
        QPushButton *b = screen.buttonIn(screen.row("通用抵扣券", "companion_mall_item_row"),
                                         "companion_mall_redeem");
        return b && !b->isEnabled();
    }));
    // The banner is expected to show this reply's message word for word.
    screen.server.release(FakeReply::envelope(nullptr, 40925, "可用积分不足", 409));
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.page()->scaffold()->errorBannerText() == "可用积分不足"; }));
    ASSERT_TRUE(screen.waitFor([&] {
        QPushButton *b = screen.buttonIn(screen.row("通用抵扣券", "companion_mall_item_row"),
                                         "companion_mall_redeem");
        return b && b->isEnabled();
    }));
    EXPECT_NE(screen.snack(), kSubmitted);
}

TEST(CompanionMallViewTest, RedemptionRecordsShowThePointsSpentAndNoUseButton)
{
    // The screen's clock stands at 2026-12-16 15:30 (Beijing), 07:30 UTC.
    const QString now = QStringLiteral("2026-12-16T07:30:00.000Z");
    MallScreen screen(QStringLiteral("mall"), [&](MallScreen &s) {
        s.server.on("GET", kCoupons,
                    FakeReply::envelope(
                        pageJson({coupon("c-1", "可用券", "available", "2027-01-20T00:00:00Z", 200),
                                  coupon("c-2", "今日到期券", "available", now, 120),
                                  coupon("c-3", "已用券", "used", "2027-01-20T00:00:00Z", 300)})));
    });
    screen.showTab(CompanionMallView::Redemptions);
    // The second coupon expires at exactly the current time and must already read 已过期, so the
    // moment of expiry counts as past. Its service status is still available, and it keeps the
    // cancel button: that button goes with the status sent by the service, not with the label. The
    // used coupon has none.
    const struct
    {
        const char *title;
        const char *status;
        const char *spent;
        bool cancel;
    } cases[] = {
        {"可用券", "可使用", "兑换消耗 200 积分", true},
        {"今日到期券", "已过期", "兑换消耗 120 积分", true},
        {"已用券", "已使用", "兑换消耗 300 积分", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const QString title = QString::fromUtf8(c.title);
        ASSERT_TRUE(screen.waitFor([&] { return screen.ticket(title) != nullptr; }));
        QWidget *row = screen.row(title, "companion_coupon_row");
        // Needed before the button checks: buttonIn() also gives null for a missing row, which
        // would let the check for no use button pass by accident.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(screen.ticket(title)->statusText(), QString::fromUtf8(c.status));
        // Without a threshold a coupon still names it.
        EXPECT_EQ(ticketLines(screen.ticket(title)).value(1), QStringLiteral("满¥0.00可用"));
        auto *spent = row->findChild<QLabel *>(QStringLiteral("companion_coupon_spent"));
        ASSERT_NE(spent, nullptr);
        EXPECT_EQ(spent->text(), QString::fromUtf8(c.spent));
        EXPECT_EQ(screen.buttonIn(row, "companion_coupon_use"), nullptr);
        EXPECT_EQ(screen.buttonIn(row, "companion_coupon_cancel") != nullptr, c.cancel);
    }
}

// Coupon ids follow the same rule as item ids: x/y must be sent as x%2Fy, or its slash would split
// the id into two path segments.
TEST(CompanionMallViewTest, CancellingARedemptionPostsToOneEncodedSegment)
{
    MallScreen screen(QStringLiteral("mall"), [](MallScreen &s) {
        s.server.on("GET", kCoupons,
                    FakeReply::envelope(pageJson(
                        {coupon("x/y", "远方的券", "available", "2027-01-20T00:00:00Z", 260)})));
        s.server.on("POST", kCoupons + QStringLiteral("/x/y/redemption-cancellations"),
                    FakeReply::envelope({{"accepted", true}}));
    });
    screen.showTab(CompanionMallView::Redemptions);
    ASSERT_TRUE(screen.waitFor([&] { return screen.ticket("远方的券") != nullptr; }));
    screen.buttonIn(screen.row("远方的券", "companion_coupon_row"), "companion_coupon_cancel")
        ->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialogTitle() == "撤销本次兑换？"; }));
    ASSERT_TRUE(screen.pressDialog("确认撤销"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.snack() == kSubmitted; }));
    const auto sent = screen.server.requestsTo(
        "POST", kCoupons + QStringLiteral("/x/y/redemption-cancellations"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().rawPath, kCoupons + QStringLiteral("/x%2Fy/redemption-cancellations"));
}

// Tries both ways of refreshing on each tab, the pull on the list and the page's button. Either
// one must read the account once and the shown list once, and must leave the other list alone.
TEST(CompanionMallViewTest, PullingAndRefreshingReadTheShownListAndTheAccount)
{
    MallScreen screen(QStringLiteral("mall"));
    for (int tab : {int(CompanionMallView::Items), int(CompanionMallView::Redemptions)}) {
        SCOPED_TRACE(tab);
        screen.showTab(tab);
        const QString path = tab == CompanionMallView::Items ? kItems : kCoupons;
        const QString other = tab == CompanionMallView::Items ? kCoupons : kItems;
        // Counted after showTab() has settled, so the first load of the tab is not taken for a
        // refresh.
        int accounts = screen.server.count("GET", kAccount);
        int reads = screen.server.count("GET", path);
        const int otherReads = screen.server.count("GET", other);
        // The pull.
        screen.mall()->list(tab)->refresh();
        // The wait itself is not asserted; the two comparisons after it report which count is off
        // and by how much.
        screen.waitFor([&] {
            return screen.server.count("GET", kAccount) == accounts + 1 &&
                   screen.server.count("GET", path) == reads + 1;
        });
        ASSERT_EQ(screen.server.count("GET", kAccount), accounts + 1);
        ASSERT_EQ(screen.server.count("GET", path), reads + 1);
        // The pull ends once the new summary is in.
        ASSERT_TRUE(
            screen.waitFor([&] { return !screen.mall()->list(tab)->state().isRefreshing(); }));
        // The pull has raised both counts by one, so the button needs a new starting point.
        accounts = screen.server.count("GET", kAccount);
        reads = screen.server.count("GET", path);
        // "刷新商城" reads the list on screen.
        EXPECT_EQ(screen.page()->refreshButton()->toolTip(), "刷新商城");
        screen.page()->refreshButton()->click();
        ASSERT_TRUE(screen.waitFor([&] {
            return screen.server.count("GET", path) == reads + 1 &&
                   screen.server.count("GET", kAccount) == accounts + 1;
        }));
        // Gives a stray request time to arrive, without which the comparison for the other list
        // could pass too early.
        screen.settle();
        EXPECT_EQ(screen.server.count("GET", other), otherReads);
    }
}

TEST(CompanionMallViewTest, EmptyListsSaySoAndOfferTheRules)
{
    MallScreen screen(QStringLiteral("mall"), [](MallScreen &s) {
        s.server.on("GET", kItems, FakeReply::envelope(pageJson(json::array())));
    });
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.mall()->list(0) &&
               screen.mall()->list(0)->emptyText() == "暂无可兑换服务券，稍后再来看看";
    }));
    // shows() compares a label's whole text, so the heading and the sentence must sit in one
    // label, joined by a line break.
    EXPECT_TRUE(screen.shows(QStringLiteral("积分不能直接提现\n积分仅可用于兑换服务券等权益，"
                                            "现金奖励独立记账。")));
    screen.showTab(CompanionMallView::Redemptions);
    EXPECT_EQ(screen.mall()->list(1)->emptyText(), "还没有兑换记录");

    QWidget *footer = screen.mall()->list(1)->footerWidget();
    ASSERT_NE(footer, nullptr);
    // The named widget is a wrapper; the part that can be clicked is the button inside it.
    auto *link = footer->findChild<QWidget *>(QStringLiteral("companion_benefit_link"));
    ASSERT_NE(link, nullptr);
    QAbstractButton *rules = link->findChild<QAbstractButton *>();
    ASSERT_NE(rules, nullptr);
    rules->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialogTitle() == "积分与服务券规则"; }));
}

TEST(CompanionMallViewTest, ThePointsCardOpensThePointsView)
{
    MallScreen screen(QStringLiteral("mall"), [](MallScreen &s) {
        s.server.on("GET", kAccount, FakeReply::envelope(account(680, 40, 0)));
    });
    ASSERT_TRUE(screen.waitFor([&] { return screen.hero() != nullptr; }));
    // The frozen amount of 40 adds a third line, while a debt of 0 adds none.
    EXPECT_EQ(screen.hero()->lines(), QStringList({"可用积分", "680", "冻结积分 40"}));
    // Assistive tools get the first two lines joined as the name and the frozen amount as the
    // description.
    auto *face = QAccessible::queryAccessibleInterface(screen.hero());
    EXPECT_EQ(face->text(QAccessible::Name), "可用积分 680");
    EXPECT_EQ(face->text(QAccessible::Description), "冻结积分 40");
    ASSERT_NE(screen.hero()->detailsButton(), nullptr);
    EXPECT_EQ(screen.hero()->detailsButton()->accessibleName(), "积分明细");
    screen.hero()->detailsButton()->click();
    // The whole location is compared, so the button has to go through the router and not merely
    // swap the content of the page.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.router().location() == QStringLiteral("/companion/benefits?tab=points");
    }));
}

// Builds the card on its own, without page or service. An amount of 0 leaves its line out, and
// when both apply the frozen points come before the debt. Without a callback there is no details
// button.
TEST(CompanionPointsHeroTest, ShowsOnlyTheLinesThatApplyAndStacksWhenNarrow)
{
    const struct
    {
        qint64 frozen;
        qint64 debt;
        QStringList extra;
    } cases[] = {
        {0, 0, {}},
        {40, 0, {"冻结积分 40"}},
        {0, 15, {"待抵扣积分 15"}},
        {40, 15, {"冻结积分 40", "待抵扣积分 15"}},
    };
    for (const auto &c : cases) {
        CompanionPointsHero hero(680, c.frozen, c.debt);
        EXPECT_EQ(hero.lines(), QStringList({"可用积分", "680"}) + c.extra);
        EXPECT_EQ(hero.detailsButton(), nullptr);
    }

    CompanionPointsHero hero(123456789012LL, 0, 0, [] {});
    // The height is asked for at each new width, so the card is judged at a size it requested
    // itself.
    hero.resize(300, hero.heightForWidth(300));
    EXPECT_FALSE(hero.isStacked());
    hero.resize(259, hero.heightForWidth(259));
    EXPECT_TRUE(hero.isStacked());
    // A long number is drawn smaller rather than cut.
    hero.resize(160, hero.heightForWidth(160));
    const int narrow = hero.numberPixelSize();
    hero.resize(600, hero.heightForWidth(600));
    EXPECT_LT(narrow, hero.numberPixelSize());
    // Twice the text size doubles the breakpoint.
    QFont large = hero.font();
    // The card stacked at 259 and not at 300, so a doubled breakpoint lies above 518 and 500 has
    // to stack. That 540 does not stack also narrows the first breakpoint to about 270 or less.
    large.setPixelSize(28);
    hero.setFont(large);
    hero.resize(500, hero.heightForWidth(500));
    EXPECT_TRUE(hero.isStacked());
    hero.resize(540, hero.heightForWidth(540));
    EXPECT_FALSE(hero.isStacked());
}

TEST(CompanionCouponTicketTest, ALongAmountIsDrawnSmallerAndTheStatusKeepsItsColour)
{
    // Applied before the tickets are built, so the colour check runs with the app's styles in
    // force.
    test::applyAppTheme();
    // The amount is the only text that varies, so a difference in its pixel size comes from its
    // length.
    const auto ticket = [](const QString &amount) {
        return std::make_unique<CompanionCouponTicket>(
            CompanionCouponTicket::Content{.title = QStringLiteral("券"),
                                           .amount = amount,
                                           .condition = QStringLiteral("满¥0.00可用"),
                                           .validity = QStringLiteral("有效至 待确认"),
                                           .status = QStringLiteral("可使用"),
                                           .statusColor = QColor(0x1E, 0x5E, 0x44)},
            nullptr, [] {});
    };
    auto shortAmount = ticket(QStringLiteral("¥20.00"));
    auto longAmount = ticket(QStringLiteral("¥1234567890.00"));
    for (auto *t : {shortAmount.get(), longAmount.get()}) {
        t->resize(360, t->heightForWidth(360));
        // Both tickets must be in the unstacked layout, or the two sizes would not be comparable.
        ASSERT_FALSE(t->isStacked());
    }
    EXPECT_LT(longAmount->amountPixelSize(), shortAmount->amountPixelSize());
    auto *status = shortAmount->findChild<QLabel *>(QStringLiteral("companion_coupon_status"));
    ASSERT_NE(status, nullptr);
    const QImage image = test::renderWidget(*shortAmount, 1);
    bool green = false;
    // The label's geometry is relative to its parent, while the image starts at the ticket's
    // corner. Adding the parent's position is enough as long as that parent sits directly in the
    // ticket.
    const QRect area = status->geometry().translated(status->parentWidget()->pos());
    // The status colour has green 94 and red 30, a gap of 64, so its solid pixels pass the limit
    // of 40. Black, white and grey have no gap at all. One match is enough and ends both loops,
    // since blended pixels at the edges of the letters may fall short.
    for (int y = area.top(); y <= area.bottom() && !green; ++y)
        for (int x = area.left(); x <= area.right() && !green; ++x)
            green = image.pixelColor(x, y).green() > image.pixelColor(x, y).red() + 40;
    EXPECT_TRUE(green);
}

TEST(CompanionMallViewTest, ThePointsViewListsTheLedger)
{
    MallScreen screen(QStringLiteral("points"), [](MallScreen &s) {
        // The reply depends on the request: a read that does not ask for asset=points gets an
        // error, so the rows below can appear only if the page sends the right filter.
        s.server.on("GET", kLedger, [](const test::RecordedRequest &request) {
            if (request.query.queryItemValue(QStringLiteral("asset")) != "points")
                return FakeReply::envelope(nullptr, 40001, "wrong asset", 400);
            // A positive delta is shown with a plus sign, 50 as +50积分, and the entry with an empty
            // reason falls back to 账户变动.
            return FakeReply::envelope(pageJson({{{"id", "l-1"},
                                                  {"reason", "邀请奖励"},
                                                  {"delta", 50},
                                                  {"asset", "points"},
                                                  {"created_at", "2026-12-10T02:00:00Z"}},
                                                 {{"id", "l-2"},
                                                  {"reason", ""},
                                                  {"delta", -200},
                                                  {"asset", "points"},
                                                  {"created_at", "2026-12-11T02:00:00Z"}}}));
        });
    });
    EXPECT_EQ(screen.page()->title(), "我的积分");
    EXPECT_EQ(screen.mall(), nullptr);
    ASSERT_TRUE(screen.waitFor([&] { return screen.hero() != nullptr; }));
    // The card leads to the points view from the mall, so on that view itself it has no details
    // button.
    EXPECT_EQ(screen.hero()->detailsButton(), nullptr);
    EXPECT_TRUE(screen.shows(QStringLiteral("积分明细")));
    ASSERT_TRUE(screen.waitFor([&] { return screen.shows(QStringLiteral("+50积分")); }));
    EXPECT_TRUE(screen.shows(QStringLiteral("邀请奖励")));
    EXPECT_TRUE(screen.shows(QStringLiteral("-200积分")));
    EXPECT_TRUE(screen.shows(QStringLiteral("账户变动")));
    EXPECT_TRUE(screen.shows(
        QStringLiteral("积分不能直接提现。退款或权益撤销后的变动，请以积分明细为准。")));
}

TEST(CompanionMallViewTest, AnEmptyPointsLedgerSaysSo)
{
    // Relies on the default ledger reply, which is an empty page.
    MallScreen screen(QStringLiteral("points"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.shows(QStringLiteral("暂无积分变动记录")); }));
}

TEST(CompanionMallViewTest, Snapshots)
{
    test::applyAppTheme();
    // Frozen points and debt are both set so that the card shows all its lines, and the records
    // hold one usable and one used coupon so that both looks are drawn.
    const auto answer = [](MallScreen &s) {
        s.server.on("GET", kAccount, FakeReply::envelope(account(680, 40, 15)));
        s.server.on("GET", kCoupons,
                    FakeReply::envelope(pageJson(
                        {coupon("c-1", "城市漫步立减券", "available", "2027-01-20T00:00:00Z"),
                         coupon("c-3", "已用券", "used", "2027-01-20T00:00:00Z", 300)})));
    };
    {
        // Each screen lives in its own block, so the first one is destroyed before the next is
        // built.
        MallScreen screen(QStringLiteral("mall"), answer, QSize(420, 900));
        test::saveSnapshots(screen.window(), QStringLiteral("companion_mall_items"));
        screen.showTab(CompanionMallView::Redemptions);
        test::saveSnapshots(screen.window(), QStringLiteral("companion_mall_redemptions"));
    }
    {
        MallScreen screen(QStringLiteral("points"), answer, QSize(420, 900));
        test::saveSnapshots(screen.window(), QStringLiteral("companion_points"));
    }
}

} // namespace
} // namespace orvat
