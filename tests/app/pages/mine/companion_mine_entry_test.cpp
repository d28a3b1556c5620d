// The companion block of the mine tab over a loopback service: what the
// companion status allows, the benefits account, the newest order, the
// failures with their retries, and where every entry leads.
#include "app/api/companion/companion_providers.h"
#include "app/components/companion/companion_mine_entry.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/pages/mine/mine_page.h"
#include "framework/routing/navigator_stack.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/components/companion_order/companion_booking_fixture.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// The tests choose what the loopback service answers for the companion status, the benefits
// account and the orders, open the real mine page on it, and read the block back through its
// accessors. The three answers arrive independently, so each test waits for the part it reads,
// moving the virtual clock while real replies come in. An answer can be replaced while the page is
// open, which is how retries and failed refreshes are played. Places the entries lead to are label
// pages, and the router's top location tells where a press went.
const QString kMe = QStringLiteral("/api/v1/me");
const QString kStatus = QStringLiteral("/api/v1/companion/status");
const QString kAccount = QStringLiteral("/api/v1/companion/benefits/account");
const QString kBookings = QStringLiteral("/api/v1/companion/bookings");

// The same account in each test; what varies is the companion status, the benefits account and the
// orders.
json member()
{
    return {{"id", 42},
            {"sorv_handle", "mira_2024"},
            {"status", "normal"},
            {"profile", {{"nickname", "米拉"}, {"bio", ""}, {"version", 3}}},
            {"creator", json::object()},
            {"creator_application", {{"status", "none"}}},
            {"capabilities", {{"can_apply_creator", true}}}};
}

// Sales follow `enabled`, so no test here has an open service with closed sales. `provider`
// decides the workbench row: "none" makes it an application, "approved" the workbench for taking
// orders.
json status(bool enabled, bool history, const char *provider = "none")
{
    return {{"enabled", enabled},
            {"history_enabled", history},
            {"sales_enabled", enabled},
            {"provider_status", provider}};
}

// `coupons` is a json value so that null can leave the field out of the body altogether instead of
// sending a null. The defaults reappear in the tiles as "1280" and "3张可用".
json account(json coupons = 3)
{
    json body = {{"version", 1},
                 {"available_points", 1280},
                 {"available_cash_minor", 0},
                 {"cash_channel_enabled", true}};
    if (!coupons.is_null())
        body["available_coupon_count"] = coupons;
    return body;
}

// The null cursor marks the list as complete, so the items given are all the orders there are.
json bookingsOf(json items)
{
    return {{"items", std::move(items)}, {"next_cursor", nullptr}};
}

// The same reply serves for the status, the account and the orders, and each part of the block has
// to answer it differently: a notice, tiles without numbers, or a placeholder with a retry.
FakeReply failure()
{
    return FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500);
}

// Takes the place of the controller's own build(), so the current user provider starts without a
// user and does no work of its own.
class FixedCurrentUser : public OVCurrentUserController
{
protected:
    std::optional<OVUser> build() override { return std::nullopt; }
};

class MineCompanionScreen : public RoutedPageScreen
{
public:
    // The defaults describe an open service with a readable account and no orders, so a test names
    // only what differs. Designated initialisers must follow the order of these members.
    struct Options
    {
        // The leading :: is needed because the member of the same name hides the function inside
        // this struct; the same holds for `account` below.
        FakeReply status = FakeReply::envelope(::status(true, true));
        FakeReply account = FakeReply::envelope(::account());
        FakeReply bookings = FakeReply::envelope(bookingsOf(json::array()));
        QSize size{390, 1400};
    };

    // All replies are registered before the page is opened, since opening it starts the requests.
    // The last advance carries the virtual clock past the opening transition.
    explicit MineCompanionScreen(Options options)
    {
        server.on("GET", kMe, FakeReply::envelope(member()));
        server.on("GET", kStatus, options.status);
        server.on("GET", kAccount, options.account);
        server.on("GET", kBookings, options.bookings);
        build(
            {ovCurrentUserProvider.overrideWith(
                [] { return std::make_shared<FixedCurrentUser>(); })},
            [](ProviderContainer &) {
                std::vector<RouteEntry> routes{
                    Route{.path = QStringLiteral("/mine"),
                          .builder = [](const RouteState &) { return new MinePage; }}};
                // Each path an entry can lead to needs a route here. Queries are not part of a
                // path, so "/companion/benefits" serves all the tabs.
                for (const char *path :
                     {"/companion/bookings", "/companion/bookings/:booking_id",
                      "/companion/benefits", "/companion/provider", "/companion/provider/history",
                      "/companion/delegates", "/login"})
                    routes.push_back(
                        Route{.path = QString::fromLatin1(path), .builder = labelPage});
                return routes;
            },
            options.size);
        open(QStringLiteral("/mine"), {});
        advance(400ms);
    }

    // Looked up anew on each call and null while the page has no block, so the waits below test it
    // before using it.
    CompanionMineEntry *entry() const { return page<CompanionMineEntry>(); }
    // Needs a status that has finished loading and a block that shows something. A notice about a
    // failed status counts as something, but a status that hides the block would let this time
    // out, so the test for that case waits in its own way.
    bool waitForBlock()
    {
        return waitFor([this] {
            advance(50ms);
            return entry() && !entry()->showsNothing() &&
                   !container().read(companionStatusProvider).isLoading();
        });
    }
    // Done when an order is shown or the placeholder has left its loading text, so it ends for an
    // order, an empty list and a failure alike. It says nothing about the account, whose values
    // are waited for separately.
    bool waitForRecent()
    {
        return waitFor([this] {
            advance(50ms);
            return entry() && (entry()->recentOrder() ||
                               (entry()->recentPlaceholder() &&
                                entry()->recentPlaceholder()->text() != "正在加载近期订单"));
        });
    }
    QStringList stack() { return router().rootNavigator()->locations(); }
    // On an empty stack this asks for index -1, for which value() returns an empty string where
    // operator[] would be out of range.
    QString top() { return stack().value(stack().size() - 1); }
};

void tap(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Flattens a tile to "title|value|location", so one list comparison covers texts, targets and
// order. A tile without a value leaves two bars together, as in "待确认||/companion/...".
QStringList titles(const QList<CompanionMineTile *> &tiles)
{
    QStringList out;
    for (const CompanionMineTile *tile : tiles)
        out.append(tile->title() + "|" + tile->value() + "|" + tile->location());
    return out;
}

// Takes the titles only; the targets are compared through serviceLinkLocations(), in the same
// order.
QStringList linkTitles(const CompanionMineEntry *entry)
{
    QStringList out;
    for (const MineSettingRow *row : entry->serviceLinks())
        out.append(row->title());
    return out;
}

TEST(CompanionMineEntry, AnOpenServiceShowsOrdersWorkbenchBenefitsAndLinks)
{
    json newest = companionBookingJson({{"id", "b9"}, {"status", "AWAITING_PAYMENT"}});
    MineCompanionScreen screen({.bookings = FakeReply::envelope(bookingsOf({newest}))});
    ASSERT_TRUE(screen.waitForBlock());
    ASSERT_TRUE(screen.waitForRecent());
    // The tiles can be there before the account is, so the wait goes on until the points are
    // filled in. value(0) gives null while there are no tiles yet, which keeps the condition from
    // reading past the list.
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        return screen.entry()->benefitTiles().value(0) &&
               screen.entry()->benefitTiles()[0]->value() == "1280";
    }));
    CompanionMineEntry *entry = screen.entry();

    EXPECT_EQ(titles(entry->groupShortcuts()),
              (QStringList{"待确认||/companion/bookings?status_group=matching",
                           "待付款||/companion/bookings?status_group=payment",
                           "待出行||/companion/bookings?status_group=upcoming",
                           "售后||/companion/bookings?status_group=after_sales"}));
    ASSERT_NE(entry->recentOrder(), nullptr);
    EXPECT_EQ(entry->recentOrder()->productTitle(), QStringLiteral("上海迪士尼一日陪玩"));
    // The id b9 given to the order above has to come back in the target, which shows that the card
    // leads to this order and not to the list.
    EXPECT_EQ(entry->recentLocation(), QStringLiteral("/companion/bookings/b9"));
    EXPECT_FALSE(entry->recentOrder()->statusText().isEmpty());

    ASSERT_NE(entry->workbenchRow(), nullptr);
    EXPECT_EQ(entry->workbenchRow()->title(), QStringLiteral("申请成为工作人员"));
    EXPECT_EQ(titles(entry->benefitTiles()),
              (QStringList{"我的积分|1280|/companion/benefits?tab=points",
                           "积分商城|兑换好礼|/companion/benefits?tab=mall",
                           "优惠券|3张可用|/companion/benefits?tab=coupons",
                           "邀请有礼|邀请好友|/companion/benefits?tab=invite"}));
    EXPECT_EQ(entry->benefitTiles()[0]->accessibleName(), QStringLiteral("我的积分：1280"));
    // At the default width of 390 the four tiles share one row; the last test covers the width
    // where they no longer do.
    EXPECT_EQ(entry->benefitColumns(), 4);
    EXPECT_EQ(linkTitles(entry), (QStringList{"我的服务订单", "我的历史服务段", "现场联系人授权"}));
    EXPECT_EQ(entry->serviceLinkLocations(),
              (QStringList{"/companion/bookings?scope=provider", "/companion/provider/history",
                           "/companion/delegates"}));
    EXPECT_EQ(entry->noticeText(), nullptr);

    // The whole mine page with the block, scrolled to it, at scale 1 and 2.
    if (auto *area = screen.window().findChild<QScrollArea *>())
        area->ensureWidgetVisible(entry);
    screen.settle();
    saveSnapshots(screen.window(), QStringLiteral("mine_page_companion_block"));

    // Where each kind of entry leads.
    struct Step
    {
        // A function and not a pointer, because the widget is looked up only when its step runs. A
        // block rebuilt while another page was on top would leave a stored pointer dangling.
        std::function<QWidget *()> widget;
        QString location;
    };
    // One entry of each kind is enough here, since the targets of the others were compared above
    // as text.
    const std::vector<Step> steps{
        {[&] { return screen.entry()->groupShortcuts()[1]; },
         "/companion/bookings?status_group=payment"},
        {[&] { return screen.entry()->allOrdersButton(); }, "/companion/bookings"},
        {[&] { return screen.entry()->recentOrder(); }, "/companion/bookings/b9"},
        {[&] { return screen.entry()->workbenchRow(); }, "/companion/provider"},
        {[&] { return screen.entry()->benefitTiles()[2]; }, "/companion/benefits?tab=coupons"},
        {[&] { return screen.entry()->serviceLinks()[1]; }, "/companion/provider/history"},
    };
    // Each step has to be back on "/mine" before the next one taps, otherwise the tap would go to
    // a page that is covered. The 600 ms of virtual time keep the navigation of one step apart
    // from the next.
    for (const Step &step : steps) {
        tap(step.widget());
        EXPECT_TRUE(screen.waitFor([&] { return screen.top() == step.location; }))
            << step.location.toStdString() << " got " << screen.top().toStdString();
        screen.router().pop();
        ASSERT_TRUE(screen.waitFor([&] { return screen.top() == "/mine"; }));
        screen.advance(600ms);
    }
}

TEST(CompanionMineEntry, AnApprovedServicePersonSeesTheWorkbench)
{
    // Only the provider status differs from the defaults, so the new title of the row comes from
    // it alone.
    MineCompanionScreen screen({.status = FakeReply::envelope(status(true, true, "approved"))});
    ASSERT_TRUE(screen.waitForBlock());
    ASSERT_NE(screen.entry()->workbenchRow(), nullptr);
    EXPECT_EQ(screen.entry()->workbenchRow()->title(), QStringLiteral("接单工作台"));
}

TEST(CompanionMineEntry, HistoryOnlyKeepsRecordsWithoutTheWorkbench)
{
    // Two things change at once. The closed service swaps the mall and invitation tiles for income
    // and records, and the failed account replaces the numbers: "1280" becomes "积分明细" and "3张可用"
    // becomes "查看券包".
    MineCompanionScreen screen(
        {.status = FakeReply::envelope(status(false, true)), .account = failure()});
    ASSERT_TRUE(screen.waitForBlock());
    ASSERT_TRUE(screen.waitForRecent());
    CompanionMineEntry *entry = screen.entry();
    EXPECT_EQ(entry->workbenchRow(), nullptr);
    EXPECT_EQ(titles(entry->benefitTiles()),
              (QStringList{"我的积分|积分明细|/companion/benefits?tab=points",
                           "收入与提现|余额明细|/companion/benefits?tab=income",
                           "优惠券|查看券包|/companion/benefits?tab=coupons",
                           "奖励记录|查看奖励|/companion/benefits?tab=records"}))
        << "an unreadable account shows what each tile leads to";
    EXPECT_EQ(linkTitles(entry), (QStringList{"我的服务订单", "我的历史服务段", "现场联系人授权",
                                              "积分、奖励与余额记录"}));
    // The fourth link, missing while the service is open, leads to the same tab as the income
    // tile.
    EXPECT_EQ(entry->serviceLinkLocations().last(),
              QStringLiteral("/companion/benefits?tab=income"));
    // The orders were read and are empty, which is not a failure: there is a friendly text and no
    // retry.
    EXPECT_EQ(entry->recentPlaceholder()->text(), QStringLiteral("还没有订单，期待下一次出发"));
    EXPECT_EQ(entry->recentRetry(), nullptr);
}

TEST(CompanionMineEntry, AStatusWithoutServiceOrHistoryShowsNothing)
{
    MineCompanionScreen screen({.status = FakeReply::envelope(status(false, false))});
    // waitForBlock() would never succeed here. The request count is checked as well, because "not
    // loading" could also be true before the status has been asked for.
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        return screen.server.count("GET", kStatus) > 0 &&
               !screen.container().read(companionStatusProvider).isLoading();
    }));
    // Gives a block that wrongly appears late the time to do so. The entry itself stays in the
    // page, but must take up no height.
    screen.advance(200ms);
    ASSERT_NE(screen.entry(), nullptr);
    EXPECT_TRUE(screen.entry()->showsNothing());
    EXPECT_EQ(screen.entry()->height(), 0);
}

TEST(CompanionMineEntry, AnUnreadableStatusOffersARetryThatBringsTheBlock)
{
    MineCompanionScreen screen({.status = failure()});
    ASSERT_TRUE(screen.waitForBlock());
    CompanionMineEntry *entry = screen.entry();
    ASSERT_NE(entry->noticeText(), nullptr);
    EXPECT_EQ(entry->noticeText()->text(), QStringLiteral("服务入口暂不可用"));
    EXPECT_EQ(entry->benefitsGrid(), nullptr) << "nothing else without a status";

    // The good reply must be in place before the tap, because the retry reads the status again at
    // once. The count is taken just before the tap and compared with "greater than", so earlier
    // requests do not matter.
    screen.server.on("GET", kStatus, FakeReply::envelope(status(true, true)));
    const int before = screen.server.count("GET", kStatus);
    tap(entry->retryButton());
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        return screen.entry()->benefitsGrid() != nullptr;
    }));
    EXPECT_GT(screen.server.count("GET", kStatus), before);
    EXPECT_EQ(screen.entry()->noticeText(), nullptr);
}

TEST(CompanionMineEntry, AFailedRefreshKeepsTheEntriesWithARetry)
{
    MineCompanionScreen screen({});
    ASSERT_TRUE(screen.waitForBlock());
    // The first status was read successfully; the reply is changed to a failure before the
    // provider is invalidated, so the next read fails over an existing value. That is the
    // difference from the test above: the older entries stay and the notice has another wording.
    screen.server.on("GET", kStatus, failure());
    screen.container().invalidate(companionStatusProvider);
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        return screen.entry()->noticeText() != nullptr;
    }));
    CompanionMineEntry *entry = screen.entry();
    EXPECT_EQ(entry->noticeText()->text(), QStringLiteral("状态更新失败，已有服务入口保留"));
    EXPECT_NE(entry->workbenchRow(), nullptr) << "the entries of the older status stay";
    EXPECT_NE(entry->benefitsGrid(), nullptr);
}

TEST(CompanionMineEntry, AFailedRecentOrderReadIsRetried)
{
    // Status and account are readable, so the block is there and only its order part fails.
    MineCompanionScreen screen({.bookings = failure()});
    ASSERT_TRUE(screen.waitForBlock());
    ASSERT_TRUE(screen.waitForRecent());
    ASSERT_NE(screen.entry()->recentPlaceholder(), nullptr);
    EXPECT_EQ(screen.entry()->recentPlaceholder()->text(), QStringLiteral("近期订单加载失败"));
    ASSERT_NE(screen.entry()->recentRetry(), nullptr);

    screen.server.on("GET", kBookings,
                     FakeReply::envelope(bookingsOf({companionBookingJson({{"id", "b3"}})})));
    tap(screen.entry()->recentRetry());
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        return screen.entry()->recentOrder() != nullptr;
    }));
    EXPECT_EQ(screen.entry()->recentLocation(), QStringLiteral("/companion/bookings/b3"));
    // Looks at the first read and the retry alike: both must ask for the orders the user placed as
    // a buyer. The orders the user serves have their own link with scope=provider.
    for (const RecordedRequest &request : screen.server.requests()) {
        if (request.path == kBookings) {
            EXPECT_EQ(request.query.queryItemValue("scope"), QStringLiteral("buyer"));
        }
    }
}

TEST(CompanionMineEntry, AssistiveTechnologyReadsAndPressesTheEntries)
{
    MineCompanionScreen screen(
        {.bookings = FakeReply::envelope(bookingsOf({companionBookingJson({{"id", "b5"}})}))});
    ASSERT_TRUE(screen.waitForBlock());
    ASSERT_TRUE(screen.waitForRecent());
    // The accessible name of the coupon tile contains its value, so the name can be compared only
    // after the account has arrived.
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        return screen.entry()->benefitTiles()[2]->value() == "3张可用";
    }));
    struct Case
    {
        std::function<QWidget *()> widget;
        QString name;
        QString location;
    };
    // The names show the rule: a tile with a value reads "优惠券：3张可用", while a shortcut without one
    // reads just "售后", with no colon left over.
    const std::vector<Case> cases{
        {[&] { return screen.entry()->benefitTiles()[2]; }, "优惠券：3张可用",
         "/companion/benefits?tab=coupons"},
        {[&] { return screen.entry()->groupShortcuts()[3]; }, "售后",
         "/companion/bookings?status_group=after_sales"},
        {[&] { return screen.entry()->recentOrder(); }, "上海迪士尼一日陪玩",
         "/companion/bookings/b5"},
        {[&] { return screen.entry()->serviceLinks()[2]; }, "现场联系人授权",
         "/companion/delegates"},
    };
    for (const Case &c : cases) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(c.widget());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::Button) << c.name.toStdString();
        EXPECT_EQ(node->text(QAccessible::Name), c.name);
        ASSERT_NE(node->actionInterface(), nullptr) << c.name.toStdString();
        // Presses through the accessibility interface and not with the mouse, so an entry that
        // reacts only to mouse events would fail here.
        node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(screen.waitFor([&] { return screen.top() == c.location; }))
            << c.location.toStdString() << " got " << screen.top().toStdString();
        screen.router().pop();
        ASSERT_TRUE(screen.waitFor([&] { return screen.top() == "/mine"; }));
        screen.advance(600ms);
    }
}

TEST(CompanionMineEntry, TheBenefitsSitTwoToARowInANarrowWindow)
{
    // At 300 px the tiles stand in two columns, and at 390 px in the first test in four, so the
    // change lies between those widths. Resizing the open window to 520 px shows that the columns
    // are worked out again and not fixed when the block is built.
    MineCompanionScreen screen({.size = QSize(300, 1400)});
    ASSERT_TRUE(screen.waitForBlock());
    EXPECT_EQ(screen.entry()->benefitColumns(), 2);
    screen.window().resize(520, 1400);
    ASSERT_TRUE(screen.waitFor([&] {
        screen.advance(50ms);
        return screen.entry()->benefitColumns() == 4;
    }));
    saveSnapshots(screen.window(), QStringLiteral("mine_page_companion_block_wide"));
}

} // namespace
