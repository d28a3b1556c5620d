/*
 * Runs the hall of fame page in a routed test screen against a fake REST server, driving it with
 * mouse events, scrolling and a clock the tests move by hand. HallWorld makes the replies, and
 * HallScreen connects them to the endpoints, builds the routes and finds the widgets and the
 * published state. Both share one world object, so a flag a test changes takes effect from the
 * next request. Each test waits for a condition, then checks the cards, the view model's state or
 * the recorded requests. Work that depends on time moves only when the clock does, so an advance
 * usually comes before the wait.
 */
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/tabs/orvat_header_tab_view.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_page_view.h"
#include "app/components/common/tabs/orvat_sliding_tab_strip.h"
#include "app/components/post/post_follow_button.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/hall_of_fame/hall_category_list.h"
#include "app/pages/hall_of_fame/hall_of_fame_page.h"
#include "app/pages/hall_of_fame/hall_quick_sort_row.h"
#include "app/pages/hall_of_fame/hall_ranking_card.h"
#include "app/pages/hall_of_fame/hall_row_widget.h"
#include "app/pages/hall_of_fame/hall_status_blocks.h"
#include "app/session/session_store.h"
#include "app/viewmodels/creator/hall_of_fame_view_model.h"
#include "engine/app_lifecycle.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

namespace orvat {
namespace {

using test::FakeReply;
using test::FakeRestServer;
using test::RecordedRequest;

const QString kCreators = QStringLiteral("/api/v1/creators");
const QString kSummaries = QStringLiteral("/api/v1/creator-hall-summaries");
const QString kCatalogue = QStringLiteral("/api/v1/interest-categories");
constexpr auto tabMove = 240ms; // the 220 ms move and a last frame

// Destination for the routes the hall leads to. The label shows the URI, and its object name is
// the route pattern, so navigation can complete without the real pages.
QWidget *labelPage(const RouteState &state)
{
    auto *label = new QLabel(state.uri);
    label->setObjectName(state.pattern);
    return label;
}

// The service the hall reads, small: `count` creators in every category,
// pages of 20, and a summary for every creator asked for.
struct HallWorld
{
    // With 25 creators there are two pages, one of 20 and one of 5.
    int count = 25;
    bool failFollow = false;
    bool failCatalogue = false;
    // Leaves the creator reads unanswered, which keeps the page in its loading state for as long
    // as the test looks at it.
    bool holdCreators = false;
    // At or above 10000 so that the compact form shows: 12345 is expected on the card as 1.2万.
    qint64 firstFollowers = 12345;
    // When every creator last published (the test sets it from its clock).
    QString publishedAt;

    // Derives each creator from its id so that tests can predict the card: id 2 has 9999 - 2 =
    // 9997 followers and 32 posts, and id 3 is the viewer. The result always says is_following
    // false, since a follow request does not change the world.
    nlohmann::json creator(qint64 id) const
    {
        return {{"id", id},
                {"display_name", QStringLiteral("创作者%1").arg(id).toStdString()},
                {"intro", "记录日常的好味道"},
                {"avatar_url", ""},
                {"follower_count", id == 1 ? firstFollowers : 9999 - id},
                {"post_count", 30 + id},
                {"is_following", false},
                {"is_self", id == 3},
                {"main_interests", nlohmann::json::array({{{"name", "美食"}}})}};
    }

    // Treats the cursor as a plain offset. Category and sort are ignored, so each tab and each
    // sort returns the same creators in the same order. Cards alone therefore can't show that a
    // selection changed, and tests also look at the published state or the requests.
    FakeReply creators(const RecordedRequest &request) const
    {
        if (holdCreators)
            return FakeReply::held();
        // The first page sends no cursor. The missing value reads as an empty string, which toInt
        // turns into 0.
        const int from = request.query.queryItemValue(QStringLiteral("cursor")).toInt();
        nlohmann::json items = nlohmann::json::array();
        for (int i = from; i < std::min(count, from + 20); ++i)
            items.push_back(creator(i + 1));
        // Strictly less, so a page that ends exactly on the last creator has no successor. With
        // count 25, offset 0 gives 20 < 25 and cursor "20"; offset 20 gives 40 < 25, which is
        // false, and a null cursor.
        const bool more = from + 20 < count;
        return FakeReply::envelope({{"items", items},
                                    {"next_cursor", more ? nlohmann::json(std::to_string(from + 20))
                                                         : nlohmann::json(nullptr)},
                                    {"has_more", more}});
    }

    // Answers with one item per requested id, in the order asked.
    FakeReply summaries(const RecordedRequest &request) const
    {
        const bool activity =
            request.query.queryItemValue(QStringLiteral("include_activity")) == QStringLiteral("true");
        nlohmann::json items = nlohmann::json::array();
        for (const QString &id :
             request.query.queryItemValue(QStringLiteral("creator_ids")).split(QLatin1Char(','))) {
            nlohmann::json item = {{"creator_id", id.toLongLong()},
                                   {"recent_login", {{"bucket", "within_15m"},
                                                     {"valid_for_seconds", 45}}}};
            // Activity is present only when the request asks for it, so a card can show publishing
            // figures only after a read with include_activity=true. The post id is 900 plus the
            // creator id, which makes creator 1's latest post 901.
            if (activity)
                item["activity"] = {{"published_posts_7d", 2},
                                    {"published_posts_30d", 9},
                                    {"last_published_at", publishedAt.toStdString()},
                                    {"latest_post_state", "available"},
                                    {"latest_post", {{"id", 900 + id.toLongLong()},
                                                     {"title", "冬至的饺子"}}}};
            items.push_back(item);
        }
        return FakeReply::envelope({{"items", items}});
    }
};

class HallScreen : public test::RoutedPageScreen
{
public:
    // Prepare runs before anything is built or opened, so even the first requests see the changed
    // world. A flag changed after construction reaches only the requests that follow.
    explicit HallScreen(const QString &location = AppRoutes::hallOfFamePath(),
                        const std::function<void(HallWorld &)> &prepare = {},
                        QSize size = QSize(390, 760))
        : world(std::make_shared<HallWorld>())
    {
        if (prepare)
            prepare(*world);
        lifecycle = std::make_shared<AppLifecycle>();
        // The application has to be in front before the page is built, because the page counts as
        // inactive otherwise and an inactive hall reads no summaries.
        lifecycle->moveTo(AppLifecycleState::Resumed);
        build({appLifecycleProvider.overrideWithValue(lifecycle.get())},
              [](ProviderContainer &c) {
                  return std::vector<RouteEntry>{
                      Route{.path = AppRoutes::hallOfFame,
                            .builder =
                                [&c](const RouteState &state) {
                                    return new HallOfFamePage(
                                        c, state.queryParameter(QStringLiteral("category")));
                                }},
                      Route{.path = AppRoutes::homeFilterSort, .builder = labelPage},
                      Route{.path = QStringLiteral("/creators/:creator_id"), .builder = labelPage},
                      Route{.path = QStringLiteral("/posts/:post_id"), .builder = labelPage},
                  };
              },
              size);
        // The handlers read the world, which lives as long as the screen's base.
        std::shared_ptr<HallWorld> shared = world;
        // The callback needs `this` only while it runs, to reach the server and the clock. The
        // handlers that stay in the server capture the shared pointer instead, because members of
        // this class are destroyed before those of its base.
        open(location, [this, shared] {
            server.on("GET", kCatalogue, [shared](const RecordedRequest &) {
                // Checked on each request, not once at registration, so clearing the flag lets a
                // later retry succeed.
                if (shared->failCatalogue)
                    return FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500);
                const auto category = [](const char *code, const char *name, int interest) {
                    return nlohmann::json{
                        {"code", code},
                        {"name", name},
                        {"interests", nlohmann::json::array({{{"id", interest}, {"name", name}}})}};
                };
                // The order here fixes the tab indexes. "全部" comes first without being in the
                // catalogue, so food is 1, travel 2 and photo 3, four tabs in all.
                return FakeReply::envelope(nlohmann::json::array(
                    {category("food", "美食", 1), category("travel", "旅行", 2),
                     category("photo", "摄影", 3)}));
            });
            server.on("GET", kCreators,
                      [shared](const RecordedRequest &request) { return shared->creators(request); });
            // 90 seconds is one and a half minutes, which the card shows as 1 minute ago. That
            // leaves 30 seconds of clock before the label would change, more than the short
            // advances in the tests use up.
            shared->publishedAt =
                clock->nowUtc().addSecs(-90).toString(Qt::ISODateWithMs);
            server.on("GET", kSummaries,
                      [shared](const RecordedRequest &request) { return shared->summaries(request); });
            // Only creator 1 can be followed here. The follower count in the reply is the starting
            // 12345 plus one.
            server.on("PUT", QStringLiteral("/api/v1/me/followed-creators/1"),
                      [shared](const RecordedRequest &) {
                          if (shared->failFollow)
                              return FakeReply::envelope(nullptr, 50000, QStringLiteral("失败"), 500);
                          return FakeReply::envelope(
                              {{"is_following", true}, {"follower_count", 12346}, {"changed", true}});
                      });
        });
    }

    // Runs before the members and the base are torn down, so replies are held while the screen
    // goes away.
    ~HallScreen() override { server.holdEverything(); }

    // Null while the page isn't there, which is why the helpers below and the waits check it
    // before use.
    HallOfFamePage *hall() const { return page<HallOfFamePage>(); }
    HallCategoryList *list(int index) const { return hall() ? hall()->categoryList(index) : nullptr; }
    // Follows the tab view's index, not the published selection. The two can differ for a moment
    // while a tab change is under way.
    HallCategoryList *current() const
    {
        return hall() ? list(hall()->tabView()->currentIndex()) : nullptr;
    }

    // The cards of the current tab in view, top to bottom.
    QList<HallRankingCard *> cards() const
    {
        QList<HallRankingCard *> out;
        if (HallCategoryList *shown = current())
            for (HallRowWidget *row : shown->rowWidgets())
                if (row->card() && row->isVisible())
                    out.append(row->card());
        return out;
    }
    // Looks the card up afresh on each call and returns null when that creator has no visible
    // card. Tests call it again after each wait instead of keeping the pointer, since rows may be
    // rebuilt or reused in between.
    HallRankingCard *card(qint64 id) const
    {
        for (HallRankingCard *card : cards())
            if (card->content().creatorId == id)
                return card;
        return nullptr;
    }

    // Waits for both halves of the first load, which come from separate requests: at least three
    // cards, enough for creators 1 to 3 that the tests address by id, and four tabs, "全部" plus the
    // three of the catalogue.
    bool loaded()
    {
        const bool ok =
            waitFor([&] { return cards().size() >= 3 && hall()->categories().size() == 4; });
        // A timeout alone would not say which half was missing, so the failure lists the requests
        // made and what the page holds. The false result then stops the test at its ASSERT_TRUE.
        if (!ok) {
            std::string seen;
            for (const RecordedRequest &request : server.requests())
                seen += request.method.toStdString() + " " + request.path.toStdString() + "?" +
                        request.rawQuery.toStdString() + "\n";
            ADD_FAILURE() << "requests:\n" << seen << "page: " << (hall() ? "yes" : "no")
                          << ", tabs " << (hall() ? hall()->categories().size() : 0)
                          << ", cards " << cards().size() << ", rows "
                          << (current() ? current()->rows().size() : 0);
        }
        return ok;
    }

    QList<RecordedRequest> creatorReads() const { return server.requestsTo("GET", kCreators); }
    // Counts only reads without a cursor, so loading further pages adds no entries. An empty
    // string in the list stands for a read of all creators.
    QStringList categoriesRead() const
    {
        QStringList out;
        for (const RecordedRequest &request : creatorReads())
            if (request.query.queryItemValue(QStringLiteral("cursor")).isEmpty())
                out << request.query.queryItemValue(QStringLiteral("category"));
        return out;
    }

    // Reads the state straight from the container, under the key made of the route's category and
    // the session identity. Empty when there is no page or the provider has no value yet.
    std::optional<HallOfFameState> published()
    {
        const HallOfFamePage *page = hall();
        if (!page)
            return std::nullopt;
        const SessionIdentity identity = container().read(sessionIdentityProvider);
        // The key must equal the page's own. With a different category this would look at another
        // provider instance, one the page doesn't show.
        const AsyncValue<HallOfFameState> value = container().read(
            hallOfFameViewModelProvider(HallOfFameKey{routeCategory, identity}));
        if (const HallOfFameState *state = value.valueOrNull())
            return *state;
        return std::nullopt;
    }

    std::shared_ptr<HallWorld> world;
    std::shared_ptr<AppLifecycle> lifecycle;
    // A test that opens a route with a category must set this to the same text before it calls
    // published(). It stays null for the plain route.
    QString routeCategory;
};

TEST(HallOfFamePage, ACategoryTheCatalogueLacksEndsOnAll)
{
    HallScreen screen(AppRoutes::hallOfFamePath(QStringLiteral("unknown")));
    // Has to stay the route's value even after the selection falls back to all creators, because
    // the provider key doesn't change with the selection.
    screen.routeCategory = QStringLiteral("unknown");
    // An empty category in the selection means all creators. Waiting for four tabs as well makes
    // sure that the catalogue, which is what rules out "unknown", has arrived.
    ASSERT_TRUE(screen.waitFor([&] {
        const std::optional<HallOfFameState> state = screen.published();
        return state && state->loaded && !state->selection.category &&
               screen.hall()->categories().size() == 4;
    }));
    EXPECT_EQ(screen.categoriesRead().first(), QStringLiteral("unknown"))
        << "the route's category is read as it comes";
    EXPECT_EQ(screen.categoriesRead().last(), QString()) << "then all creators";
    // The state can be loaded before the row widgets exist, so the cards get their own wait.
    ASSERT_TRUE(screen.waitFor([&] { return screen.cards().size() >= 3; }));
    EXPECT_EQ(screen.hall()->tabView()->currentIndex(), 0);
    EXPECT_EQ(screen.hall()->tabView()->tabStrip()->labels(),
              (QStringList{QStringLiteral("全部"), QStringLiteral("美食"), QStringLiteral("旅行"),
                           QStringLiteral("摄影")}));
}

TEST(HallOfFamePage, ATapAnimatesPastTabsASwipeSelectsAndAPressSettlesOnThePageShown)
{
    HallScreen screen;
    ASSERT_TRUE(screen.loaded());
    OrvatHeaderTabView *tabs = screen.hall()->tabView();

    // A tap on "旅行" slides past "美食" without reading it.
    QTest::mouseClick(tabs->findChild<QAbstractButton *>(QStringLiteral("orvat_sliding_tab_2")),
                      Qt::LeftButton);
    EXPECT_TRUE(tabs->isAnimating());
    // Runs past the end of the slide, so the tab view comes to rest on "旅行".
    screen.advance(tabMove);
    // Both conditions are needed: the cards look the same in each category, and the selection
    // alone doesn't prove that the new tab's list has been filled.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.published() && screen.published()->selection.category == QStringLiteral("travel") &&
               screen.cards().size() >= 3;
    }));
    EXPECT_FALSE(screen.categoriesRead().contains(QStringLiteral("food")));

    // A sideways drag over the cards selects the next tab, without a tab animation.
    QWidget *rows = screen.current()->list()->viewport();
    // The pointer travels 200 pixels to the left and only 4 down. That is clearly sideways and
    // just over half of the 390 pixel wide window.
    QTest::mousePress(rows, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(rows, QPoint(280, 202));
    QTest::mouseMove(rows, QPoint(100, 204));
    // Checked while the button is still down, since letting go may start a movement of its own to
    // bring the page to rest.
    EXPECT_FALSE(tabs->isAnimating()) << "a swipe is no tab animation";
    QTest::mouseRelease(rows, Qt::LeftButton, {}, QPoint(100, 204));
    screen.advance(tabMove);
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.published() && screen.published()->selection.category == QStringLiteral("photo");
    }));

    // Back to "全部" by a tap; a press part way stops on the page shown.
    QTest::mouseClick(tabs->findChild<QAbstractButton *>(QStringLiteral("orvat_sliding_tab_0")),
                      Qt::LeftButton);
    // 48 ms is less than a quarter of the 220 ms move from tab 3 to tab 0, so the pages are still
    // on their way when the press comes.
    screen.clock->advance(48ms);
    // The nearest page is worked out from the live position instead of being written as a number,
    // so the test doesn't depend on the exact animation curve. The two assertions below make sure
    // it is 1 or 2, neither the start nor the tapped tab.
    const int shown = int(std::lround(*tabs->pageController()->page()));
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 3);
    QTest::mousePress(tabs->pageWidget(shown), Qt::LeftButton, {}, QPoint(200, 300));
    QTest::mouseRelease(tabs->pageWidget(shown), Qt::LeftButton, {}, QPoint(200, 300));
    screen.advance(tabMove);
    // Tabs and categories share their indexes. The selection must follow the page where the press
    // stopped, not "全部", which was tapped.
    const std::optional<QString> expected = screen.hall()->categories().at(shown);
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.published() && screen.published()->selection.category == expected;
    }));
    EXPECT_EQ(tabs->currentIndex(), shown);
    // An exact whole number shows that the page came fully to rest and isn't left between two
    // tabs.
    EXPECT_EQ(*tabs->pageController()->page(), qreal(shown));
}

TEST(HallOfFamePage, NearingTheEndLoadsTheNextPageOnce)
{
    // 45 creators make pages of 20, 20 and 5, so a further page still exists after the second one
    // has loaded.
    HallScreen screen(AppRoutes::hallOfFamePath(), [](HallWorld &world) { world.count = 45; });
    ASSERT_TRUE(screen.loaded());
    // Counts reads of the second page alone, the one at cursor "20". A duplicate load would show
    // up as 2.
    const auto nextPages = [&] {
        int n = 0;
        for (const RecordedRequest &request : screen.creatorReads())
            if (request.query.queryItemValue(QStringLiteral("cursor")) == QStringLiteral("20"))
                ++n;
        return n;
    };
    EXPECT_EQ(nextPages(), 0) << "the first page fills more than the screen";
    QScrollBar *bar = screen.current()->list()->verticalScrollBar();
    // Within 280 pixels of the end, then on towards it while the page loads.
    bar->setValue(bar->maximum() - 300);
    screen.settle();
    EXPECT_EQ(nextPages(), 0);
    // Three scroll changes without a wait in between, so the second and third arrive while the
    // first one's request is still open. They must not start a second read.
    bar->setValue(bar->maximum() - 200);
    bar->setValue(bar->maximum() - 100);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(screen.waitFor([&] {
        const std::optional<HallOfFameState> state = screen.published();
        return state && state->items.size() == 40 && !state->isLoadingMore;
    }));
    EXPECT_EQ(nextPages(), 1);
}

TEST(HallOfFamePage, RefreshingAndComingBackToTheWindowReadSummariesAgain)
{
    HallScreen screen;
    ASSERT_TRUE(screen.loaded());
    screen.advance(120ms); // the visibility check
    // The login label comes from the summary reply, not from the creator read, so a filled label
    // shows that a summary has arrived and reached the card.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.card(1) && !screen.card(1)->content().loginLabel.isEmpty();
    }));
    EXPECT_EQ(screen.card(1)->content().loginLabel, QStringLiteral("15分钟内登录"));
    // The baseline for the checks that follow: scrolling must leave this count as it is, and the
    // refresh must raise it.
    const int first = screen.server.count("GET", kSummaries);
    const QString ids = screen.server.requestsTo("GET", kSummaries)
                            .first()
                            .query.queryItemValue(QStringLiteral("creator_ids"));
    // The ids go out in list order from the top, and fewer than the 20 creators that the first
    // page loaded.
    EXPECT_TRUE(ids.startsWith(QStringLiteral("1,2,3,"))) << ids.toStdString();
    EXPECT_LT(ids.split(QLatin1Char(',')).size(), 20) << "only the cards on screen";

    // Scrolling within what was read reads nothing more.
    screen.current()->list()->verticalScrollBar()->setValue(40);
    screen.advance(120ms);
    screen.settle();
    EXPECT_EQ(screen.server.count("GET", kSummaries), first);

    // A pull starts a new summary session under a new key.
    const QString before = screen.current()->summaryKeyText();
    screen.current()->pullToRefresh();
    // Compared without a wait, so the key has to change within the call itself and not when the
    // refreshed data arrives.
    EXPECT_NE(screen.current()->summaryKeyText(), before);
    ASSERT_TRUE(screen.waitFor([&] {
        const std::optional<HallOfFameState> state = screen.published();
        return state && state->loaded && !state->isRefreshing;
    }));
    screen.advance(120ms);
    // The same creators are asked for again although their summaries were read before, because
    // what was read under the old key doesn't count for the new one.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kSummaries) > first; }));

    // Another application in front: no reads; back: the cards in view are read again.
    const int afterPull = screen.server.count("GET", kSummaries);
    screen.lifecycle->moveTo(AppLifecycleState::Inactive);
    screen.settle();
    EXPECT_FALSE(screen.hall()->isActive());
    // Scrolling and then passing the time of the visibility check would be an occasion to read
    // summaries, so an unchanged count shows that the inactive page holds back.
    screen.current()->list()->verticalScrollBar()->setValue(0);
    screen.advance(120ms);
    screen.settle();
    EXPECT_EQ(screen.server.count("GET", kSummaries), afterPull);
    screen.lifecycle->moveTo(AppLifecycleState::Resumed);
    screen.settle();
    screen.advance(120ms);
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kSummaries) > afterPull; }));
}

TEST(HallOfFamePage, SortsChangeWhatTheCardsShowAndCountsAreCompact)
{
    HallScreen screen;
    ASSERT_TRUE(screen.loaded());
    // This pointer is used only until the first wait below; after that the card is looked up
    // again.
    HallRankingCard *top = screen.card(1);
    ASSERT_NE(top, nullptr);
    // 12345 is 1.2345 times 万 (10000), shown with one decimal. Creator 2's 9997 stays below 10000
    // and is written out in full.
    EXPECT_EQ(top->content().first.count, QStringLiteral("1.2万"));
    EXPECT_EQ(top->content().first.label, QStringLiteral("粉丝"));
    EXPECT_EQ(top->content().intro, QStringLiteral("记录日常的好味道"));
    ASSERT_NE(screen.card(2), nullptr);
    EXPECT_EQ(screen.card(2)->content().first.count, QStringLiteral("9997"));
    EXPECT_EQ(screen.card(3)->followButton()->isVisible(), false) << "the viewer's own creator";
    EXPECT_TRUE(top->accessibleName().startsWith(QStringLiteral("当前结果第1名，创作者1")))
        << top->accessibleName().toStdString();
    // Lets the summaries load first, so the snapshot includes the login labels.
    screen.advance(120ms);
    ASSERT_TRUE(screen.waitFor([&] { return screen.card(1) && !screen.card(1)->content().loginLabel.isEmpty(); }));
    test::saveSnapshots(screen.window(), QStringLiteral("hall_comprehensive"));

    QTest::mouseClick(screen.hall()->quickSort()->button(HomeCreatorSort::followers), Qt::LeftButton);
    // Followers are already the first figure under the default sort, so this wait goes by the
    // emphasis together with the published sort, not by the label.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.published() &&
               screen.published()->selection.sort == HomeCreatorSort::followers && screen.card(1) &&
               screen.card(1)->content().first.emphasised;
    }));
    test::saveSnapshots(screen.window(), QStringLiteral("hall_followers"));

    QTest::mouseClick(screen.hall()->quickSort()->button(HomeCreatorSort::posts), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.published() && screen.published()->selection.sort == HomeCreatorSort::posts &&
               screen.card(1) && screen.card(1)->content().first.label == QStringLiteral("作品");
    }));
    // The new order has to be asked of the server, not made by sorting the loaded cards, so the
    // latest creator read must carry it.
    EXPECT_EQ(screen.creatorReads().last().query.queryItemValue(QStringLiteral("sort")),
              QStringLiteral("posts"));
    EXPECT_TRUE(screen.card(1)->content().first.emphasised);
    EXPECT_TRUE(screen.hall()->quickSort()->button(HomeCreatorSort::posts)->isChecked());
    test::saveSnapshots(screen.window(), QStringLiteral("hall_posts"));

    QTest::mouseClick(screen.hall()->quickSort()->button(HomeCreatorSort::recentActivity),
                      Qt::LeftButton);
    // Under this sort the intro gives way to activity. An empty intro shows that the card has
    // switched, though its figures come only with the next summary read.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.published() &&
               screen.published()->selection.sort == HomeCreatorSort::recentActivity &&
               screen.card(1) && screen.card(1)->content().intro.isEmpty();
    }));
    screen.advance(120ms);
    ASSERT_TRUE(screen.waitFor([&] { return screen.card(1) && screen.card(1)->content().hasActivity(); }));
    // A reference into the card, read in the lines below before any further wait could change or
    // replace the card.
    const HallRankingCardContent &content = screen.card(1)->content();
    EXPECT_EQ(content.published, QStringLiteral("最近发布：1分钟前"));
    EXPECT_EQ(content.recent7d, QStringLiteral("近7天发布 2 篇"));
    EXPECT_EQ(content.recent30d, QStringLiteral("近30天发布 9 篇"));
    EXPECT_TRUE(screen.server.requestsTo("GET", kSummaries).last().query.queryItemValue(
                    QStringLiteral("include_activity")) == QStringLiteral("true"));
    test::saveSnapshots(screen.window(), QStringLiteral("hall_recent_activity"));

    // The latest post's button opens it; a minute later the label has moved on.
    QPushButton *latest = screen.card(1)->latestPostButton();
    ASSERT_TRUE(latest->isVisible());
    EXPECT_EQ(latest->text(), QStringLiteral("冬至的饺子 ›"));
    // Now 150 seconds since publication, which is 2 full minutes. The server keeps sending the
    // same time, so the new label can come only from the clock.
    screen.advance(60s);
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.card(1) && screen.card(1)->content().published == QStringLiteral("最近发布：2分钟前");
    }));
    QTest::mouseClick(screen.card(1)->latestPostButton(), Qt::LeftButton);
    // 900 plus creator id 1.
    ASSERT_TRUE(screen.waitFor([&] { return screen.router().location() == AppRoutes::postDetailPath(901); }));
    EXPECT_FALSE(screen.hall()->isActive()) << "a route on top deactivates the hall";
}

TEST(HallOfFamePage, AFailedFollowToastsAndACardOpensTheCreator)
{
    HallScreen screen(AppRoutes::hallOfFamePath(), [](HallWorld &world) { world.failFollow = true; });
    ASSERT_TRUE(screen.loaded());
    QTest::mouseClick(screen.card(1)->followButton(), Qt::LeftButton);
    // The toast has to be waited for first. The card isn't following before the click either, so
    // the next wait could pass at once, before the request had failed.
    ASSERT_TRUE(screen.waitFor([&] { return screen.toast() == QStringLiteral("操作失败，请稍后重试"); }));
    ASSERT_TRUE(screen.waitFor([&] { return screen.card(1) && !screen.card(1)->content().following; }))
        << "the failed switch is undone";

    // A click without a position lands in the middle of the card, away from testing its buttons,
    // and opens the creator.
    QTest::mouseClick(screen.card(2), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.router().location() == AppRoutes::creatorDetailPath(2); }));
}

TEST(HallOfFamePage, TheFilterButtonOpensTheFilterPageWithTheSelection)
{
    HallScreen screen;
    ASSERT_TRUE(screen.loaded());
    auto *filter = screen.hall()->findChild<QAbstractButton *>(QStringLiteral("hall-filter"));
    ASSERT_NE(filter, nullptr);
    // Asks the accessibility interface, so this is the name a screen reader gets for the button.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(filter)->text(QAccessible::Name),
              QStringLiteral("筛选与排序"));
    QTest::mouseClick(filter, Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.router().location() == AppRoutes::homeFilterSort; }));
    EXPECT_FALSE(screen.hall()->isActive());
}

TEST(HallOfFamePage, ShowsSkeletonsErrorAndEmptyStates)
{
    {
        // Each state gets its own block, so one screen is gone before the next is built with a
        // different world.
        HallScreen screen(AppRoutes::hallOfFamePath(), [](HallWorld &world) { world.holdCreators = true; });
        ASSERT_TRUE(screen.waitFor([&] {
            HallCategoryList *list = screen.current();
            return list && list->rows().size() == 5 &&
                   list->rows().front().kind == HallRow::Kind::skeleton;
        }));
        screen.settle();
        test::saveSnapshots(screen.window(), QStringLiteral("hall_skeleton"));
    }
    {
        // With no creators the reply is a successful, empty last page, so the list must show its
        // empty row and not an error.
        HallScreen screen(AppRoutes::hallOfFamePath(), [](HallWorld &world) { world.count = 0; });
        ASSERT_TRUE(screen.waitFor([&] {
            HallCategoryList *list = screen.current();
            return list && !list->rows().empty() && list->rows().front().kind == HallRow::Kind::empty;
        }));
        screen.settle();
        test::saveSnapshots(screen.window(), QStringLiteral("hall_empty"));
    }
    {
        HallScreen screen(AppRoutes::hallOfFamePath(QStringLiteral("food")),
                          [](HallWorld &world) { world.failCatalogue = true; });
        // The route's category waits for a catalogue that failed.
        ASSERT_TRUE(screen.waitFor([&] {
            // The cast gives null both for no placeholder and for one of another type, so the wait
            // ends only when the error itself is shown.
            return screen.hall() &&
                   qobject_cast<HallInitialError *>(screen.hall()->tabView()->placeholder());
        }));
        test::saveSnapshots(screen.window(), QStringLiteral("hall_error"));
        // Must come before the click, since the retry's request reads the flag when it reaches the
        // handler.
        screen.world->failCatalogue = false;
        QTest::mouseClick(qobject_cast<HallInitialError *>(screen.hall()->tabView()->placeholder())
                              ->retryButton(),
                          Qt::LeftButton);
        ASSERT_TRUE(screen.waitFor([&] {
            return !screen.hall()->tabView()->placeholder() && screen.cards().size() >= 3;
        }));
        // Food is the first category after "全部". Landing on index 1 shows that the route's
        // category outlived the error and was applied once the catalogue loaded.
        EXPECT_EQ(screen.hall()->tabView()->currentIndex(), 1);
    }
}

} // namespace
} // namespace orvat
