// The booking list against a loopback service: which list each route query
// reads, paging, the refresh of the visible tab, opening an order, and the
// claim bar of the open requests.
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_secondary_tab_view.h"
#include "app/components/companion/companion_booking_card.h"
#include "app/components/companion_order/companion_booking_actions.h"
#include "app/pages/companion/bookings/companion_booking_row.h"
#include "app/pages/companion/bookings/companion_bookings_page.h"
#include "app/pages/companion/bookings/companion_bookings_tabs.h"
#include "framework/async/spawn.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/components/companion_order/companion_booking_fixture.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;

// The path served by answerList and the one reads() filters on; an order's own page lies on a
// longer path and is not counted.
const QString kList = QStringLiteral("/api/v1/companion/bookings");

// The service's lists: every (scope, group) has two orders on its first page
// and one on the page after "p2"; the ids name where they came from.
FakeReply answerList(const RecordedRequest &request)
{
    const QString scope = request.query.queryItemValue(QStringLiteral("scope"));
    // A request for everything carries no status_group at all, so its absence is turned into "all"
    // for the ids.
    const QString group = request.query.hasQueryItem(QStringLiteral("status_group"))
                              ? request.query.queryItemValue(QStringLiteral("status_group"))
                              : QStringLiteral("all");
    const QString cursor = request.query.queryItemValue(QStringLiteral("cursor"));
    // For scope "buyer" and group "upcoming" the first page holds buyer-upcoming-1 and
    // buyer-upcoming-2, and the page after it buyer-upcoming-3. An id on screen thus proves which
    // request brought it.
    const QString prefix = scope + "-" + group + "-";
    json patch = json::object();
    // The allowed action decides what a row carries: "claim" leads to the claim bar, "messages" to
    // the message button on the card.
    if (scope == QLatin1String("available"))
        patch = {{"viewer_role", "provider"}, {"allowed_actions", {"claim"}}};
    else
        patch = {{"allowed_actions", {"messages"}}};
    json items = json::array();
    const QStringList ids =
        cursor.isEmpty() ? QStringList{prefix + "1", prefix + "2"} : QStringList{prefix + "3"};
    for (const QString &id : ids) {
        json booking = test::companionBookingJson(patch);
        booking["id"] = id.toStdString();
        booking["product_title"] = ("订单 " + id).toStdString();
        items.push_back(booking);
    }
    // The null cursor on the second page ends the paging, so a full list holds three orders.
    return FakeReply::envelope(
        {{"items", items}, {"next_cursor", cursor.isEmpty() ? json("p2") : json(nullptr)}});
}

// Runs the real list page in a routed window against the loopback service. The constructor returns
// once cards are up or the wait has run out, and it does not report which; tests therefore assert
// that there are rows before they take the first one.
class BookingsScreen : public test::RoutedPageScreen
{
public:
    explicit BookingsScreen(const QString &query, QSize size = QSize(420, 760))
    {
        build(
            {},
            [](ProviderContainer &c) {
                // Only the list route builds a real page. The others show their URI in a label, so
                // tests judge navigation by the router's location alone.
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/companion/bookings"),
                          .builder =
                              [&c](const RouteState &state) {
                                  // A missing parameter reaches the page as an empty string, the
                                  // same as one given empty; choosing the default is left to the
                                  // page.
                                  return new CompanionBookingsPage(
                                      c,
                                      state.queryParameter(QStringLiteral("scope"))
                                          .value_or(QString()),
                                      state.queryParameter(QStringLiteral("status_group"))
                                          .value_or(QString()));
                              }},
                    Route{.path = QStringLiteral("/companion/bookings/:booking_id"),
                          .builder = [](const RouteState &s) { return new QLabel(s.uri); }},
                    Route{.path = QStringLiteral("/companion/provider"),
                          .builder = [](const RouteState &s) { return new QLabel(s.uri); }},
                    Route{.path = QStringLiteral("/companion/requests/:booking_id"),
                          .builder = [](const RouteState &s) { return new QLabel(s.uri); }},
                };
            },
            size);
        open(QStringLiteral("/companion/bookings") + query, [this] {
            server.on("GET", kList, answerList);
            // Claiming and then reading the order are answered for available-all-1 only, so a test
            // that claims must use the first open request.
            server.on("POST", QStringLiteral("/api/v1/companion/bookings/available-all-1/claim"),
                      FakeReply::envelope(json::object()));
            server.on("GET", QStringLiteral("/api/v2/companion/bookings/available-all-1"),
                      FakeReply::envelope(test::companionBookingJson()));
        });
        // The page and its list are checked first, since both may still be null while the route is
        // being built.
        waitFor([this] { return page() && page()->visibleList() && cardCount() > 0; });
    }

    CompanionBookingsPage *page() const
    {
        return test::RoutedPageScreen::page<CompanionBookingsPage>();
    }
    // The (scope, status_group, cursor) of every list request, in order.
    QStringList reads() const
    {
        // An entry such as "buyer/upcoming/p2" is a later page, while a first page ends in the
        // slash because its cursor is empty. "-" marks a request without status_group, which keeps
        // it apart from one that would send "all".
        QStringList out;
        for (const RecordedRequest &r : server.requests()) {
            if (r.method != "GET" || r.path != kList)
                continue;
            QString group = r.query.hasQueryItem(QStringLiteral("status_group"))
                                ? r.query.queryItemValue(QStringLiteral("status_group"))
                                : QStringLiteral("-");
            out.append(r.query.queryItemValue(QStringLiteral("scope")) + "/" + group + "/" +
                       r.query.queryItemValue(QStringLiteral("cursor")));
        }
        return out;
    }
    QList<CompanionBookingRow *> rows() const
    {
        QList<CompanionBookingRow *> out;
        OrvatPagedListView *list = page() ? page()->visibleList() : nullptr;
        if (!list)
            return out;
        for (QWidget *w : list->rowWidgets()) {
            // The list may hold row widgets other than orders, and an order's row counts only once
            // it has its card.
            if (auto *row = qobject_cast<CompanionBookingRow *>(w); row && row->card())
                out.append(row);
        }
        return out;
    }
    int cardCount() const { return int(rows().size()); }
    QStringList shownIds() const
    {
        QStringList out;
        // Reads the list's items instead of its widgets, so the result doesn't hang on which rows
        // have been built. The cast relies on the page's lists holding CompanionBooking, and
        // neither pointer is checked, so call this only once the page shows a list.
        auto *list = static_cast<OrvatPagedList<CompanionBooking> *>(page()->visibleList());
        for (const CompanionBooking &b : list->items())
            out.append(b.id);
        return out;
    }
};

TEST(CompanionBookingsTabsTest, GroupsTitlesAndEmptyTexts)
{
    // The position matters as much as the text: the tab numbers in the cases below, and in the
    // page tests, index into this order.
    EXPECT_EQ(companionBookingsTabLabels(), (QStringList{"全部", "待匹配", "待付款", "待出行",
                                                         "服务中", "已完成", "售后", "已关闭"}));
    struct Case
    {
        QString scope;
        QString group;
        int tab;
        QString empty;
    };
    // An unknown key, a key in the wrong case and an empty one all fall back to tab 0. The open
    // requests have no groups, so even the valid "payment" gives 0 there.
    const Case cases[] = {
        {"buyer", "all", 0, "暂无预约记录"},
        {"buyer", "payment", 2, "暂无待付款预约"},
        {"provider", "closed", 7, "暂无已关闭预约"},
        {"buyer", "after_sales", 6, "暂无售后预约"},
        {"buyer", "PAYMENT", 0, "暂无预约记录"}, // keys are exact
        {"buyer", "", 0, "暂无预约记录"},
        {"available", "payment", 0, "当前暂无可接预约，请稍后刷新"},
    };
    for (const Case &c : cases) {
        const int tab = companionBookingsInitialTab(c.scope, c.group);
        EXPECT_EQ(tab, c.tab) << c.scope.toStdString() << "/" << c.group.toStdString();
        // The text is looked up with the key of the tab that was chosen, not the raw group, so
        // "PAYMENT" must give the empty text of the first tab.
        EXPECT_EQ(companionBookingsEmptyText(c.scope, companionBookingsGroups()[tab].key), c.empty)
            << c.scope.toStdString() << "/" << c.group.toStdString();
    }
    EXPECT_EQ(companionBookingsTitle("available"), "可接预约");
    EXPECT_EQ(companionBookingsTitle("provider"), "我的服务订单");
    EXPECT_EQ(companionBookingsTitle("buyer"), "我的预约");
    // An unknown scope is titled like the buyer's list, in line with the blank scope below, which
    // resolves to "buyer".
    EXPECT_EQ(companionBookingsTitle("other"), "我的预约");
    EXPECT_EQ(companionBookingsScope("  "), "buyer");
}

TEST(CompanionBookingsPageTest, TheRouteQueryChoosesTitleTabAndTheListRead)
{
    struct Case
    {
        QString query;
        QString title;
        bool tabs;
        QString group;
        QString firstRead;
    };
    // "refunds" is no known group and "payment" means nothing for open requests. Both end as
    // "all", and the read must then leave status_group out instead of passing the route's value
    // on.
    const Case cases[] = {
        {"", "我的预约", true, "all", "buyer/-/"},
        {"?status_group=payment", "我的预约", true, "payment", "buyer/payment/"},
        {"?scope=provider&status_group=serving", "我的服务订单", true, "serving",
         "provider/serving/"},
        {"?scope=provider&status_group=refunds", "我的服务订单", true, "all", "provider/-/"},
        {"?scope=available&status_group=payment", "可接预约", false, "all", "available/-/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        BookingsScreen screen(c.query);
        ASSERT_NE(screen.page(), nullptr);
        EXPECT_EQ(screen.page()->title(), c.title);
        EXPECT_EQ(screen.page()->tabs() != nullptr, c.tabs);
        EXPECT_EQ(screen.page()->selectedGroup(), c.group);
        if (screen.page()->tabs()) {
            EXPECT_EQ(screen.page()->tabs()->currentIndex(),
                      companionBookingsInitialTab(screen.page()->scope(), c.group));
        }
        // Only the list shown is read.
        ASSERT_FALSE(screen.reads().isEmpty());
        EXPECT_EQ(screen.reads().first(), c.firstRead);
        // Compared by prefix because a list may already have asked for its next page:
        // "buyer/payment/p2" is still the right list, whereas any read for a neighbouring tab
        // fails.
        for (const QString &read : screen.reads())
            EXPECT_TRUE(read.startsWith(c.firstRead)) << read.toStdString();
    }
}

TEST(CompanionBookingsPageTest, PagesOnWithTheSameGroupAndShowsEachOrderOnce)
{
    // Short enough that the two first cards scroll; their end asks for more.
    BookingsScreen screen("?status_group=upcoming", QSize(420, 360));
    OrvatPagedListView *list = screen.page()->visibleList();
    screen.settle();
    // Without a scroll range, moving the bar to its maximum would change nothing and the wait
    // below would fail for the wrong reason.
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    ASSERT_TRUE(screen.waitFor([&] { return screen.shownIds().size() == 3; }))
        << screen.reads().join(' ').toStdString();
    EXPECT_EQ(screen.shownIds(),
              (QStringList{"buyer-upcoming-1", "buyer-upcoming-2", "buyer-upcoming-3"}));
    // Exactly two reads: the cursor is asked for once, however often the list's end comes into
    // view.
    EXPECT_EQ(screen.reads(), (QStringList{"buyer/upcoming/", "buyer/upcoming/p2"}));
    // The buyer's cards offer "服务沟通"; the list is named after the page.
    ASSERT_FALSE(screen.rows().isEmpty());
    EXPECT_NE(screen.rows().first()->card()->messageButton(), nullptr);
    // The buyer's row has no action bar, so the message button on the card is all it offers.
    EXPECT_EQ(screen.rows().first()->actions(), nullptr);
    EXPECT_EQ(screen.page()->visibleList()->accessibleName(), "我的预约");
}

TEST(CompanionBookingsPageTest, RefreshReloadsOnlyTheVisibleTab)
{
    BookingsScreen screen("");
    // Index 3 is the "upcoming" group in the tab order tested above.
    screen.page()->tabs()->setCurrentIndex(3);
    screen.advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.page()->selectedGroup() == "upcoming" && screen.cardCount() > 0; }));
    // filter() matches part of an entry and so counts every page of the first tab, while count()
    // wants the whole entry and counts only first pages of "upcoming". A refresh starts at the
    // first page, which makes the second number the one that must grow.
    const int allReads = int(screen.reads().filter("buyer/-/").size());
    const int upcomingReads = int(screen.reads().count("buyer/upcoming/"));
    EXPECT_GE(allReads, 1);
    EXPECT_GE(upcomingReads, 1);

    EXPECT_EQ(screen.page()->refreshButton()->accessibleName(), "刷新预约");
    screen.page()->refreshButton()->click();
    ASSERT_TRUE(
        screen.waitFor([&] { return screen.reads().count("buyer/upcoming/") > upcomingReads; }));
    // Gives a stray reload of the hidden tab time to reach the server before the counts are
    // compared.
    screen.settle();
    EXPECT_EQ(screen.reads().filter("buyer/-/").size(), allReads);
}

TEST(CompanionBookingsPageTest, TappingACardOpensTheOrderPage)
{
    BookingsScreen screen("?status_group=matching");
    ASSERT_FALSE(screen.rows().isEmpty());
    screen.rows().first()->card()->openButton()->click();
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.router().location() == "/companion/bookings/buyer-matching-1"; }));

    // Enter on a row does what the button does.
    ASSERT_TRUE(screen.router().canPop());
    // pop() is a coroutine and has to be spawned. The router goes in as an argument because
    // arguments are kept in the coroutine's frame; a capture would live in the temporary lambda,
    // which is gone once this statement ends.
    spawn([](Router *router) -> QCoro::Task<> { co_await router->pop(); }(&screen.router()),
          QStringLiteral("test"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.page() && screen.page()->isVisible(); }));
    screen.advance(std::chrono::milliseconds(600));
    OrvatPagedListView *list = screen.page()->visibleList();
    // One past the first item row is the second order, so this navigation can't be mistaken for
    // the earlier one to buyer-matching-1.
    list->activateRow(list->rowOf(PagedRowKind::Item) + 1);
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.router().location() == "/companion/bookings/buyer-matching-2"; }));
}

TEST(CompanionBookingsPageTest, OpenRequestsCarryTheClaimBarUnderOneGuard)
{
    BookingsScreen screen("?scope=available");
    ASSERT_FALSE(screen.rows().isEmpty());
    CompanionBookingRow *row = screen.rows().first();
    // These orders allow only "claim", so the message button is absent and the bar below the card
    // takes its place.
    EXPECT_EQ(row->card()->messageButton(), nullptr);
    ASSERT_NE(row->actions(), nullptr);
    QPushButton *claim = row->actions()->button(CompanionBookingAction::Claim);
    ASSERT_NE(claim, nullptr);
    EXPECT_EQ(claim->text(), "抢占预约");
    // The card's own button leads to the request, not the order.
    EXPECT_EQ(companionCardDestination(row->card()->booking()),
              "/companion/requests/available-all-1");

    // Both clicks arrive before the test waits for anything, so the second finds the first claim
    // still under way and must be dropped.
    claim->click();
    claim->click();
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.router().location() == "/companion/bookings/available-all-1"; }));
    // Settling before the count matters: a second POST sent late would otherwise be missed.
    screen.settle();
    EXPECT_EQ(screen.server.count(
                  "POST", QStringLiteral("/api/v1/companion/bookings/available-all-1/claim")),
              1);
}

TEST(CompanionBookingsPageTest, TheOrderListsLeadToTheWorkbench)
{
    BookingsScreen screen("?scope=provider");
    OrvatAppBarTextAction *workbench = screen.page()->workbenchAction();
    ASSERT_TRUE(workbench->isVisible());
    EXPECT_EQ(workbench->accessibleName(), "接单工作台");
    workbench->click();
    ASSERT_TRUE(
        screen.waitFor([&] { return screen.router().location() == "/companion/provider"; }));

    // For open requests the action exists but stays hidden, so visibility is tested here and not a
    // null pointer.
    BookingsScreen available("?scope=available");
    EXPECT_FALSE(available.page()->workbenchAction()->isVisible());
}

TEST(CompanionBookingsPageTest, ANewQueryRebuildsTheListsFromTheirFirstPage)
{
    BookingsScreen screen("?status_group=payment");
    ASSERT_EQ(screen.page()->selectedGroup(), "payment");
    // Changes the query on the living page, without a new route, so the page has to replace its
    // own tabs and lists.
    screen.page()->setQuery(QStringLiteral("provider"), QStringLiteral("completed"));
    // A card count alone would already be met by the cards of the old query. The first id names
    // its scope and group, and value(0) gives an empty string while the list is still empty.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.cardCount() > 0 && screen.shownIds().value(0) == "provider-completed-1";
    }));
    EXPECT_EQ(screen.page()->title(), "我的服务订单");
    EXPECT_EQ(screen.page()->selectedGroup(), "completed");
    EXPECT_EQ(screen.page()->tabs()->currentIndex(), 5);
    // Nothing follows the last slash, so the new list started without the old list's cursor.
    EXPECT_EQ(screen.reads().last(), "provider/completed/");

    // The group is dropped on the way to open requests, hence the "all" in the expected id
    // although "completed" was passed.
    screen.page()->setQuery(QStringLiteral("available"), QStringLiteral("completed"));
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.cardCount() > 0 && screen.shownIds().value(0) == "available-all-1"; }));
    // The tab view is gone after the switch, so a pointer to it must be fetched from the page
    // again after each setQuery.
    EXPECT_EQ(screen.page()->tabs(), nullptr);
    EXPECT_EQ(screen.page()->title(), "可接预约");
}

TEST(CompanionBookingsPageTest, AnEmptyTabSaysSo)
{
    BookingsScreen screen("?status_group=after_sales");
    // Replaced by an empty answer: the refresh shows the tab's empty text.
    screen.server.on("GET", kList,
                     FakeReply::envelope({{"items", json::array()}, {"next_cursor", nullptr}}));
    // The constructor has already waited for the default cards, so only a reload can bring in the
    // empty answer.
    screen.page()->refreshVisible();
    ASSERT_TRUE(screen.waitFor([&] { return screen.cardCount() == 0; }));
    OrvatPagedListView *list = screen.page()->visibleList();
    EXPECT_EQ(list->emptyText(), "暂无售后预约");
    // No cards could also mean that the reload is still running; the Empty row shows that the
    // answer has arrived.
    ASSERT_TRUE(screen.waitFor([&] { return list->rowOf(PagedRowKind::Empty) >= 0; }));
}

// Where a row's visible button pokes out of its card or its row: empty
// when every one lies wholly inside.
QStringList buttonsCutOff(CompanionBookingRow &row)
{
    QStringList out;
    CompanionBookingCard *card = row.card();
    // The search goes through all descendants, so it also finds the buttons of a claim bar, which
    // sit in the row but outside the card.
    for (QPushButton *button : row.findChildren<QPushButton *>()) {
        // Asks for visibility relative to the row, so deliberately hidden buttons are skipped
        // without depending on whether the window itself is shown.
        if (!button->isVisibleTo(&row))
            continue;
        const QRect inRow(button->mapTo(&row, QPoint()), button->size());
        const QRect inCard(button->mapTo(card, QPoint()), button->size());
        // Each button must fit the row, but only those inside the card are held to the card's
        // edges; a claim bar's button would otherwise always be reported.
        if (!row.rect().contains(inRow) ||
            (card->isAncestorOf(button) && !card->rect().contains(inCard)))
            out.append(QStringLiteral("%1 at y %2..%3 of a row %4 tall")
                           .arg(button->text())
                           .arg(inRow.top())
                           .arg(inRow.bottom())
                           .arg(row.height()));
    }
    return out;
}

TEST(CompanionBookingsPageTest, ACardWithAServicePersonShowsItsPillsWholeAtAnyWidth)
{
    // The service person's row, a title over two lines and both pills: the
    // most a buyer's card carries. Narrow windows stack the card, the column
    // and wide ones keep it side by side.
    const auto withPerson = [](const RecordedRequest &request) {
        // All three orders come on one page with a null cursor, whatever the request asks for, so
        // no paging disturbs the layout being measured.
        json items = json::array();
        for (const char *id : {"held-1", "held-2", "held-3"}) {
            json booking = test::companionBookingJson(
                {{"status", "CANDIDATE_HELD"}, {"allowed_actions", {"messages"}}});
            booking["id"] = id;
            booking["provider_name"] = "小周";
            booking["product_title"] = "外滩城市漫步与老建筑讲解，含两小时自由活动时间";
            items.push_back(booking);
        }
        Q_UNUSED(request);
        return FakeReply::envelope({{"items", items}, {"next_cursor", nullptr}});
    };
    for (const QSize size :
         {QSize(420, 900), QSize(560, 900), QSize(720, 900), QSize(900, 600), QSize(1280, 900)}) {
        SCOPED_TRACE(std::to_string(size.width()));
        BookingsScreen screen("", size);
        // Replaces the answer only after the constructor has loaded the default cards. The refresh
        // is therefore needed, and the wait looks for the provider label, not just for any row.
        screen.server.on("GET", kList, withPerson);
        screen.page()->refreshVisible();
        ASSERT_TRUE(screen.waitFor([&] {
            const auto rows = screen.rows();
            return !rows.isEmpty() && rows.first()->card()->providerLabel() != nullptr;
        }));
        screen.settle();
        for (CompanionBookingRow *row : screen.rows()) {
            // With no pill there would be nothing to cut off and the check below would pass
            // without testing anything.
            ASSERT_NE(row->card()->messageButton(), nullptr);
            const QStringList cut = buttonsCutOff(*row);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
        }
    }
}

TEST(CompanionBookingsPageTest, Snapshots)
{
    for (const char *query : {"", "?scope=available"}) {
        BookingsScreen screen(query, QSize(720, 760));
        ASSERT_GT(screen.cardCount(), 0);
        screen.settle();
        // An empty query starts with the terminating zero and names the files "buyer"; the other
        // one gives "available".
        test::saveSnapshots(screen.window(), QStringLiteral("companion_bookings_") +
                                                 (*query ? "available" : "buyer"));
    }
}

TEST(CompanionBookingsPageTest, AWideWindowCentresTheCards)
{
    BookingsScreen screen("?scope=available", QSize(1280, 760));
    screen.settle();
    ASSERT_FALSE(screen.rows().isEmpty());
    CompanionBookingRow *row = screen.rows().first();
    EXPECT_LE(row->width(), CompanionBookingsPage::maxContentWidth);
    const QPoint left = row->mapTo(&screen.window(), QPoint(0, 0));
    // The space left on the other side: a row 700 wide starting at 290 in a 1280 window leaves
    // 1280 - 990 = 290, which is centred.
    const int right = screen.window().width() - (left.x() + row->width());
    EXPECT_NEAR(left.x(), right, 20); // the scroll bar may take its side
    test::saveSnapshots(screen.window(), QStringLiteral("companion_bookings_wide"));

    // Narrowed again, the cards take the whole width.
    screen.window().resize(420, 760);
    screen.settle();
    ASSERT_FALSE(screen.rows().isEmpty());
    // The row is fetched again after the resize instead of reusing the earlier pointer, as the
    // list may have rebuilt its widgets. A left edge under 20 shows that the centring margin is
    // gone.
    EXPECT_LT(screen.rows().first()->mapTo(&screen.window(), QPoint(0, 0)).x(), 20);
}

} // namespace
} // namespace orvat
