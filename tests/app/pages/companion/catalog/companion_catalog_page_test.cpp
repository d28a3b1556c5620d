// The service catalogue against a loopback service: what each product offers
// by workflow and the sales switch, the re-quote road, the empty and failed
// catalogue, the pull, and where its buttons lead.
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_cover.h"
#include "app/pages/companion/catalog/companion_catalog_page.h"
#include "framework/async/spawn.h"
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

// These paths serve both to set the replies and to count the page's reads, so they must match the
// page's requests exactly.
const QString kStatus = QStringLiteral("/api/v1/companion/status");
const QString kProducts = QStringLiteral("/api/v1/companion/products");

// Only the sales switch varies; the service itself stays enabled, so a change in the buttons comes
// from that switch.
json statusJson(bool sales)
{
    return {{"enabled", true},
            {"history_enabled", true},
            {"sales_enabled", sales},
            {"provider_status", "none"}};
}

// The default workflow is one the page can book. Prices are in hundredths: 68000 is shown as
// ¥680.00. The description is long on purpose, so that it does not fit its line.
json productJson(const char *id, const char *title, const char *workflow = "scheduled_service_v1")
{
    return {{"id", id},
            {"service_type", "shanghai_disney"},
            {"location_name", "上海迪士尼度假区"},
            {"timezone", "Asia/Shanghai"},
            {"cover_image_url", "http://127.0.0.1/cover.png"},
            {"workflow", workflow},
            {"version", 1},
            {"title", title},
            {"description", "从入园到烟花全程陪同，熟悉排队策略、快速通行和拍照机位，"
                            "适合第一次去的家庭，也适合带老人同行的慢节奏安排。"},
            {"duration_minutes", 480},
            {"price_minor", 68000},
            {"max_adults", 4},
            {"max_children", 2},
            {"advance_minutes", 1440},
            {"admission_verified_until", "2027-02-14T00:00:00Z"},
            {"rules", "服务开始前 24 小时可免费取消。"}};
}

// Two products can be booked and the third has a workflow that the page does not offer. The walk
// leaves its place and description empty and has a price that is not a whole amount, 18050 for
// ¥180.50.
json catalogue()
{
    json walk = productJson("p-201", "外滩城市漫步");
    walk["service_type"] = "city_walk";
    walk["location_name"] = "";
    walk["description"] = "";
    walk["duration_minutes"] = 180;
    walk["price_minor"] = 18050;
    // nlohmann makes an object from braces only when each element is a pair that starts with a
    // string, so the three products in braces become an array.
    return {{"items",
             {productJson("p-101", "迪士尼乐园一日同游"), walk,
              productJson("p-401", "私人定制长途行程", "guided_tour_v2")}},
            {"next_cursor", nullptr}};
}

// Opens the catalogue inside a real router against the fake server and returns from its
// constructor after waiting for both reads, so a test can look at the page at once.
class CatalogScreen : public test::RoutedPageScreen
{
public:
    CatalogScreen(bool sales, FakeReply products, const QString &query = {},
                  QSize size = QSize(420, 760))
    {
        build(
            {},
            [](ProviderContainer &c) {
                // The screens the page leads to are plain labels, since the tests check just the
                // location reached.
                const auto label = [](const RouteState &s) { return new QLabel(s.uri); };
                // The page's builder keeps a reference to the container and runs after this
                // function has returned, so the container has to live as long as the router may
                // build pages.
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/companion"),
                          .builder =
                              [&c](const RouteState &state) {
                                  return new CompanionCatalogPage(
                                      c,
                                      state.queryParameter(QStringLiteral("requote_booking_id")));
                              }},
                    Route{.path = QStringLiteral("/companion/products/:product_id/reserve"),
                          .builder = label},
                    Route{.path = QStringLiteral("/companion/bookings"), .builder = label},
                };
            },
            size);
        // The query is added as it is, so a caller has to include the question mark.
        open(QStringLiteral("/companion") + query, [&] {
            server.on("GET", kStatus, FakeReply::envelope(statusJson(sales)));
            server.on("GET", kProducts, products);
        });
        // An error also ends the wait, since settled asks only that neither view is still loading.
        // That lets the failed catalogue use the same constructor.
        waitFor([this] { return settled(); });
        settle();
    }

    CompanionCatalogPage *page() const
    {
        return test::RoutedPageScreen::page<CompanionCatalogPage>();
    }
    bool settled() const
    {
        // The page is null until the route has built it, so it is checked before its views are
        // touched.
        return page() &&
               page()->productsView()->showing() != CompanionAsyncView::Showing::Loading &&
               page()->statusView()->showing() != CompanionAsyncView::Showing::Loading;
    }
    int productReads() const
    {
        int count = 0;
        // Each match adds 1, as the condition converts to a number; status reads and other methods
        // add 0.
        for (const auto &request : server.requests())
            count += request.method == "GET" && request.path == kProducts;
        return count;
    }
    // A disabled button gets a suffix, so one list comparison checks the order, the wording and
    // the state together.
    QStringList buttonTexts() const
    {
        QStringList texts;
        for (QPushButton *button : page()->productButtons())
            texts << button->text() + (button->isEnabled() ? "" : "（停用）");
        return texts;
    }
    // The text must match in full, so a shortened label is not found. Labels hidden within the
    // window are left out, which lets a test prove that a notice is gone.
    bool shows(const QString &text)
    {
        for (QLabel *label : window().findChildren<QLabel *>())
            if (label->isVisibleTo(&window()) && label->text() == text)
                return true;
        return false;
    }
};

TEST(CompanionCatalogPageTest, EachProductOffersBookingByItsWorkflowWhileSalesAreOpen)
{
    CatalogScreen screen(true, FakeReply::envelope(catalogue()));
    CompanionCatalogPage *page = screen.page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "预约服务");
    // Sales are open, so the third button is disabled by its workflow alone, and its wording
    // differs from that of a product whose sales are closed.
    EXPECT_EQ(screen.buttonTexts(), (QStringList{"去预约", "去预约", "预约暂未开放（停用）"}));
    EXPECT_TRUE(screen.shows("迪士尼乐园一日同游"));
    EXPECT_TRUE(screen.shows("480分钟 · ¥680.00"));
    EXPECT_TRUE(screen.shows("180分钟 · ¥180.50"));
    EXPECT_TRUE(screen.shows("发布后等待人员接单，确认人员后付款"));
    EXPECT_FALSE(screen.shows("当前暂未开放新预约，已有预约可继续查询和申请售后。"));
    EXPECT_EQ(page->findChild<QWidget *>("companion-catalog-requote-notice"), nullptr);
    // A plain http cover is the drawn picture, never a request.
    for (CompanionCover *cover : page->findChildren<CompanionCover *>())
        EXPECT_EQ(cover->image(), nullptr);
    // Read afresh once the page was on screen.
    EXPECT_TRUE(screen.waitFor([&] { return screen.productReads() >= 2; }));

    // The long description is cut to its line, but read out whole.
    const QString description =
        QString::fromStdString(catalogue()["items"][0]["description"].get<std::string>());
    // The label is found by its accessible name, because its visible text has been cut. The first
    // and third products share this description, and the loop keeps the last match; either would
    // do.
    QLabel *line = nullptr;
    for (QLabel *label : page->findChildren<QLabel *>())
        if (label->accessibleName() == description)
            line = label;
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line->text(), description);
    EXPECT_TRUE(line->text().endsWith(QStringLiteral("…")));

    // "去预约" opens the product's form.
    page->productButtons()[1]->click();
    // Index 1 is the city walk, so its id p-201 has to appear in the path; a button wired to the
    // wrong product would fail.
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.router().location() == "/companion/products/p-201/reserve"; }));
}

TEST(CompanionCatalogPageTest, ClosedSalesShowTheNoticeAndDisableBooking)
{
    CatalogScreen screen(false, FakeReply::envelope(catalogue()));
    EXPECT_TRUE(screen.shows("当前暂未开放新预约，已有预约可继续查询和申请售后。"));
    // Closing sales disables the two bookable products but keeps their wording; the third keeps
    // its own text.
    EXPECT_EQ(screen.buttonTexts(),
              (QStringList{"去预约（停用）", "去预约（停用）", "预约暂未开放（停用）"}));
    // What assistive technology hears agrees with the screen.
    QPushButton *button = screen.page()->productButtons().first();
    // Read through Qt's accessible interface and not from the button, so this checks what a screen
    // reader is given.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "去预约");
    EXPECT_TRUE(accessible->state().disabled);
    button->click();
    // Gives a wrongly started navigation time to happen; without it the location could look
    // unchanged just because it was read too early.
    screen.settle();
    EXPECT_EQ(screen.router().location(), "/companion");
}

TEST(CompanionCatalogPageTest, ARequoteKeepsItsBookingOnTheWayToTheForm)
{
    // The id holds an encoded space: 10%2012 is "10", a space, then "12". The page must hold it
    // decoded and encode it again in the form's address, so a lost or doubled encoding shows up.
    CatalogScreen screen(true, FakeReply::envelope(catalogue()),
                         QStringLiteral("?requote_booking_id=10%2012"));
    CompanionCatalogPage *page = screen.page();
    EXPECT_EQ(page->title(), "选择重新预约的服务");
    EXPECT_EQ(page->requoteBookingId(), QStringLiteral("10 12"));
    EXPECT_TRUE(screen.shows("请选择当前可预约服务并重新确认费用。新预约成功前，原预约仍会保留；"
                             "确认后需重新匹配人员。"));
    page->productButtons().first()->click();
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.router().location() ==
               "/companion/products/p-101/reserve?requote_booking_id=10%2012";
    })) << screen.router().location().toStdString();
}

TEST(CompanionCatalogPageTest, AnEmptyOrFailedCatalogueSaysSoAndReloads)
{
    // The empty list is written as json::array() because bare braces would give null and not an
    // array.
    CatalogScreen empty(true,
                        FakeReply::envelope({{"items", json::array()}, {"next_cursor", nullptr}}));
    EXPECT_TRUE(empty.shows("暂无可预约服务"));
    EXPECT_TRUE(empty.page()->productButtons().isEmpty());

    CatalogScreen failed(true, FakeReply::envelope(nullptr, 50001, "服务暂时不可用", 500));
    CompanionAsync *view = failed.page()->productsView();
    // Failure must show as an error with a way to retry, not as the empty catalogue above.
    ASSERT_TRUE(
        failed.waitFor([&] { return view->showing() == CompanionAsyncView::Showing::Error; }));
    // The working reply is set before the retry is clicked, so that the new read finds it. The
    // three buttons then include the disabled one.
    failed.server.on("GET", kProducts, FakeReply::envelope(catalogue()));
    view->retryButton()->click();
    ASSERT_TRUE(failed.waitFor([&] { return failed.page()->productButtons().size() == 3; }));
}

TEST(CompanionCatalogPageTest, ThePullReadsStatusAndProductsAgain)
{
    CatalogScreen screen(false, FakeReply::envelope(catalogue()));
    // The page reads the products a second time by itself once it is on screen. Waiting for that
    // read first keeps it out of the count below, which expects exactly one more.
    ASSERT_TRUE(screen.waitFor([&] { return screen.productReads() >= 2; }));
    const int before = screen.productReads();
    // Sales were closed when the page opened, so the button can become enabled only if the pull
    // reads the status again as well as the products.
    screen.server.on("GET", kStatus, FakeReply::envelope(statusJson(true)));
    bool done = false;
    // The lambda is a temporary and is gone once the coroutine first suspends, so it captures
    // nothing. The page and the flag are passed as parameters, which the coroutine keeps; the flag
    // itself must outlive the reload.
    spawn(
        [](CompanionCatalogPage *page, bool *finished) -> QCoro::Task<> {
            co_await page->reload();
            *finished = true;
        }(screen.page(), &done),
        QStringLiteral("test"));
    ASSERT_TRUE(screen.waitFor([&] { return done; }));
    EXPECT_EQ(screen.productReads(), before + 1);
    // Waits again, as the buttons may be enabled a little after the reload ends. The empty check
    // comes first because the list may have no first button at that moment.
    ASSERT_TRUE(screen.waitFor([&] {
        const auto buttons = screen.page()->productButtons();
        return !buttons.isEmpty() && buttons.first()->isEnabled();
    }));
    EXPECT_FALSE(screen.shows("当前暂未开放新预约，已有预约可继续查询和申请售后。"));
}

TEST(CompanionCatalogPageTest, TheAppBarLeadsToTheBuyersBookings)
{
    CatalogScreen screen(true, FakeReply::envelope(catalogue()));
    OrvatIconButton *button = screen.page()->bookingsButton();
    // The button shows an icon, so its purpose has to be given in words through the accessible
    // name.
    EXPECT_EQ(button->accessibleName(), "我的预约");
    button->click();
    ASSERT_TRUE(
        screen.waitFor([&] { return screen.router().location() == "/companion/bookings"; }));
}

TEST(CompanionCatalogPageTest, Snapshots)
{
    // Writing std::tuple out gives both rows the same type, which the braced list needs for the
    // loop. The second row combines closed sales with a re-quote, so both notices appear in one
    // picture.
    for (const auto &[sales, query, name] :
         {std::tuple{true, "", "companion_catalog"},
          std::tuple{false, "?requote_booking_id=1012", "companion_catalog_requote_closed"}}) {
        CatalogScreen screen(sales, FakeReply::envelope(catalogue()), QString::fromLatin1(query),
                             QSize(480, 900));
        screen.settle();
        test::saveSnapshots(screen.window(), QString::fromLatin1(name));
    }
}

} // namespace
} // namespace orvat
