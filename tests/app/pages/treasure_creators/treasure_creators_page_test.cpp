/*
 * Opens the treasure creators page against a fake server and checks what it shows: the weekly
 * star's card, the grid of tiles, the empty and error views, and follow buttons. A screen helper
 * registers the routes and the answer for the creators endpoint, then opens the page at once, so
 * anything the first load depends on must be set in the shared lists beforehand. Tests wait for
 * the loaded view before looking anything up, because the lookups go through object names and need
 * the page to exist. Two pure helpers of the page, for column count and follower text, are also
 * checked directly with numbers.
 */
#include "app/components/creator/creator_discovery_header.h"
#include "app/components/post/post_follow_button.h"
#include "app/constants/routes/app_routes.h"
#include "app/pages/treasure_creators/treasure_creators_page.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat::test {
namespace {

// Both lists come from this one path; only the query tells them apart.
const QString kCreators = QStringLiteral("/api/v1/creators");

// The parity of the id picks the cover: odd ids get an empty URL, even ids one on the local
// machine. The default 12345 followers is what the tiles show as "1.2w".
nlohmann::json creator(qint64 id, const char *name, qint64 followers = 12345)
{
    return {{"id", id},
            {"display_name", name},
            {"intro", "记录城市里的光影与烟火，每周更新一组街头摄影。"},
            {"follower_count", followers},
            {"post_count", 36},
            {"cover_url", id % 2 ? "" : "http://127.0.0.1:1/cover.png"},
            {"main_interests", {{{"id", "photo"}, {"name", "摄影"}}}}};
}

nlohmann::json page(std::initializer_list<nlohmann::json> items)
{
    // Starting from an explicit array matters for page({}): a default json value would stay null
    // when nothing is pushed, and "items" must be an empty list.
    nlohmann::json list = nlohmann::json::array();
    for (const nlohmann::json &entry : items)
        list.push_back(entry);
    return {{"items", list}, {"has_more", false}};
}

// What the service answers; the handler holds its own copy, so it outlives
// the screen's members.
struct Lists
{
    // Creator 3 is in both lists on purpose, so the default data already tests that the star is
    // left out of the grid: three new creators, two tiles.
    nlohmann::json featured = page({creator(3, "本周之星")});
    nlohmann::json fresh = page({creator(5, "阿澈"), creator(3, "本周之星"), creator(6, "小满")});
    bool fail = false;
};

class TreasureScreen : public RoutedPageScreen
{
public:
    // The handler captures the shared pointer, so a test that keeps its own copy can change the
    // answers after the screen is built.
    explicit TreasureScreen(std::shared_ptr<Lists> lists, QSize size = QSize(390, 760))
    {
        build(
            {},
            [](ProviderContainer &c) {
                // The detail route is a stub that prints the URI it was opened with, which lets a
                // test check both that navigation happened and which creator it went to.
                return std::vector<RouteEntry>{
                    Route{.path = AppRoutes::treasureCreators,
                          .builder = [&c](const RouteState &) {
                              return new TreasureCreatorsPage(c);
                          }},
                    Route{.path = QStringLiteral("/creators/:creator_id"),
                          .builder = [](const RouteState &state) {
                              auto *label = new QLabel(state.uri);
                              label->setObjectName(QStringLiteral("creator_detail_stub"));
                              return label;
                          }},
                };
            },
            size);
        // Must be registered before open() below, since opening the page makes it ask. The lists
        // are read anew on each request, so a later change to them shows in the next answer.
        server.on("GET", kCreators, [lists](const RecordedRequest &request) {
            if (lists->fail)
                return FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500);
            // The raw query is compared whole: exactly "featured=true" gets the star, and any
            // other query gets the new creators.
            return FakeReply::envelope(request.rawQuery == QLatin1String("featured=true")
                                           ? lists->featured
                                           : lists->fresh);
        });
        open(AppRoutes::treasureCreators, {});
    }

    TreasureCreatorsPage *discovery() const { return page<TreasureCreatorsPage>(); }
    QWidget *shownView() const
    {
        // Null while the page or its stack is not there yet, so it can be polled from a wait.
        auto *stack = discovery() ? discovery()->findChild<QStackedWidget *>() : nullptr;
        return stack ? stack->currentWidget() : nullptr;
    }
    bool showsLists()
    {
        // Both conditions are needed: the scroll view must be the current one in the stack, not
        // merely exist behind another view, and its content must have been built.
        return waitFor([&] {
            QWidget *view = shownView();
            return view && view->objectName() == QLatin1String("treasure_scroll") &&
                   discovery()->findChild<QWidget *>(QStringLiteral("treasure_content"));
        });
    }
    QWidget *tile(qint64 id) const
    {
        // Call this only after the page is up, since discovery() is used without a null check. A
        // null result means that no tile exists for the id, which some tests expect.
        return discovery()->findChild<QWidget *>(QStringLiteral("creator-tile-%1").arg(id));
    }
    QWidget *grid() const
    {
        return discovery()->findChild<QWidget *>(QStringLiteral("treasure_creator_grid"));
    }
    QList<QWidget *> tiles() const
    {
        QList<QWidget *> out;
        if (!grid())
            return out;
        // Only direct children count, so a widget inside a tile cannot be taken for another tile.
        // Without a grid the list is empty.
        for (QWidget *child : grid()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->objectName().startsWith(QLatin1String("creator-tile-")))
                out.append(child);
        }
        return out;
    }
    // The distinct tops of the tiles, and how many tiles start at x 0.
    QList<int> rowTops() const
    {
        // Tiles of one row share their y, so the number of distinct tops is the number of rows.
        QList<int> tops;
        for (QWidget *t : tiles()) {
            if (!tops.contains(t->y()))
                tops.append(t->y());
        }
        // Child order need not follow position; sorting makes tops[2] the third row from the top.
        std::sort(tops.begin(), tops.end());
        return tops;
    }
};

TEST(TreasureCreatorsPage, ShowsTheStarInItsCardOnlyAndTheRestInTheGrid)
{
    auto lists = std::make_shared<Lists>();
    TreasureScreen screen(lists);
    ASSERT_TRUE(screen.showsLists());
    TreasureCreatorsPage *page = screen.discovery();
    auto *header = page->findChild<CreatorDiscoveryHeader *>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->title(), QStringLiteral("寻找宝藏 ✨"));
    EXPECT_EQ(header->subtitle(), QStringLiteral("发现下一个创作之星"));
    ASSERT_TRUE(page->findChild<QWidget *>(QStringLiteral("treasure_weekly_star")));
    // Creator 3 is in the new creators' list as well, but the card already shows it, which leaves
    // tiles 5 and 6.
    EXPECT_FALSE(screen.tile(3));
    ASSERT_TRUE(screen.tile(5));
    ASSERT_TRUE(screen.tile(6));
    EXPECT_EQ(screen.tiles().size(), 2);
    auto *counts = screen.tile(5)->findChild<QLabel *>(QStringLiteral("creator_tile_counts"));
    ASSERT_TRUE(counts);
    // 12345 / 10000 is 1.2345, shown with one decimal as 1.2w. The 36 works are shown as they are.
    EXPECT_EQ(counts->text(), QStringLiteral("粉丝 1.2w  ·  作品 36"));

    // A tile is one button to assistive technology, named after the creator,
    // and pressing it opens the creator's page as a click does.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(screen.tile(5));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("阿澈"));
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Waits because the stub appears only once the navigation has gone through; its text then
    // proves that id 5 was carried along.
    ASSERT_TRUE(screen.waitFor([&] {
        auto *stub = screen.window().findChild<QLabel *>(QStringLiteral("creator_detail_stub"));
        return stub && stub->text() == AppRoutes::creatorDetailPath(5);
    }));
}

TEST(TreasureCreatorsPage, WithoutAStarOrNewCreatorsItSaysSo)
{
    {
        // Without a star nothing is taken out of the new creators, so creator 3 gets a tile too
        // and there are three. The inner scope destroys this screen before the next one is built.
        auto lists = std::make_shared<Lists>();
        lists->featured = page({});
        TreasureScreen screen(lists);
        ASSERT_TRUE(screen.showsLists());
        EXPECT_FALSE(screen.discovery()->findChild<QWidget *>(QStringLiteral("treasure_weekly_star")));
        EXPECT_EQ(screen.tiles().size(), 3);
    }
    auto lists = std::make_shared<Lists>();
    // The only new creator is the star itself. Leaving it out empties the section, which keeps its
    // heading but has a label in place of the grid.
    lists->fresh = page({creator(3, "本周之星")});
    TreasureScreen screen(lists);
    ASSERT_TRUE(screen.showsLists());
    EXPECT_TRUE(screen.discovery()->findChild<QWidget *>(QStringLiteral("treasure_weekly_star")));
    EXPECT_TRUE(screen.discovery()->findChild<QWidget *>(QStringLiteral("treasure_section_heading")));
    auto *empty = screen.discovery()->findChild<QLabel *>(QStringLiteral("treasure_empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("暂时还没有新创作者，稍后再来看看吧"));
    EXPECT_FALSE(screen.grid());
}

TEST(TreasureCreatorsPage, ColumnsFollowTheGridsWidthAndTheTextScale)
{
    struct Case
    {
        int width;
        double scale;
        int columns;
    };
    // Two columns need a width of at least 360 and a text scale of at most 1.3. Either limit alone
    // forces one column, as 800 px at scale 2.0 shows, and 800 px at scale 1.0 still gives two,
    // not three.
    const Case cases[] = {{359, 1.0, 1}, {360, 1.0, 2}, {800, 1.0, 2},
                          {360, 1.3, 2}, {360, 1.31, 1}, {800, 2.0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 px at %2").arg(c.width).arg(c.scale).toStdString());
        EXPECT_EQ(TreasureCreatorsPage::gridColumns(c.width, c.scale), c.columns);
    }

    // On screen, the grid's own width decides (the page's padding and the
    // scroll bar come off it). Low enough that the bar always shows.
    auto lists = std::make_shared<Lists>();
    TreasureScreen screen(lists, QSize(600, 400));
    ASSERT_TRUE(screen.showsLists());
    screen.settle();
    ASSERT_TRUE(screen.grid());
    // What the window is wider than the grid. It stays the same as long as the scroll bar stays,
    // so resizing the window to gridWidth + offset gives the grid exactly the wanted width.
    const int offset = screen.window().width() - screen.grid()->width();
    EXPECT_GE(offset, 32);
    struct Shown
    {
        int gridWidth;
        int fontPixels;
        int rows;
    };
    // With two tiles, one row means two columns and two rows mean one. A font size of 0 leaves the
    // font alone, and a size once set lasts into the next rows, so the rows without one come
    // first. The last row goes back to 14 px to check that the second column returns.
    const Shown shown[] = {{359, 0, 2}, {360, 0, 1}, {480, 18, 1}, {480, 19, 2}, {480, 14, 1}};
    for (const Shown &c : shown) {
        SCOPED_TRACE(QStringLiteral("grid %1, font %2").arg(c.gridWidth).arg(c.fontPixels)
                         .toStdString());
        if (c.fontPixels > 0) {
            QFont font = screen.discovery()->font();
            font.setPixelSize(c.fontPixels);
            screen.discovery()->setFont(font);
        }
        screen.window().resize(c.gridWidth + offset, 400);
        screen.settle();
        // The grid and tiles are looked up afresh on each poll, so no pointer from before the
        // resize is relied on.
        ASSERT_TRUE(screen.waitFor([&] { return screen.grid() && screen.tiles().size() == 2; }));
        EXPECT_EQ(screen.grid()->width(), c.gridWidth);
        EXPECT_EQ(screen.rowTops().size(), c.rows);
    }
}

TEST(TreasureCreatorsPage, FiveCreatorsInTwoColumnsMakeThreeRows)
{
    auto lists = std::make_shared<Lists>();
    // No star, so all five creators stay in the grid.
    lists->featured = page({});
    lists->fresh = page({creator(11, "一"), creator(12, "二"), creator(13, "三"), creator(14, "四"),
                         creator(15, "五")});
    TreasureScreen screen(lists, QSize(600, 1400));
    ASSERT_TRUE(screen.showsLists());
    screen.settle();
    const QList<int> tops = screen.rowTops();
    ASSERT_EQ(tops.size(), 3);
    // Row by row, left to right, 12 px between cells and 16 between rows.
    QWidget *first = screen.tile(11);
    QWidget *second = screen.tile(12);
    QWidget *third = screen.tile(13);
    QWidget *last = screen.tile(15);
    EXPECT_EQ(first->y(), second->y());
    // In Qt, right() is x + width - 1, hence the extra 1. A first tile 100 px wide at x 0 has
    // right() 99; with the second at 112, the gap is 112 - 99 - 1 = 12.
    EXPECT_EQ(second->x() - first->geometry().right() - 1, 12);
    EXPECT_EQ(first->width(), second->width());
    // A row is as tall as its tallest tile, so the gap to the next row is measured from there and
    // not from the first tile.
    const int rowOne = std::max(first->height(), second->height());
    EXPECT_EQ(third->y() - first->y() - rowOne, 16);
    // The fifth tile is alone in the third row and starts at the left edge.
    EXPECT_EQ(last->x(), 0);
    EXPECT_EQ(last->y(), tops[2]);
    saveSnapshots(screen.window(), QStringLiteral("treasure_creators_five"));
}

TEST(TreasureCreatorsPage, CountsReadInTensOfThousands)
{
    struct Case
    {
        qint64 count;
        const char *text;
    };
    // Below 10000 the count is shown in full. From there it is divided by 10000 and rounded to one
    // decimal, so 19999 (1.9999) becomes 2.0w. The decimal is dropped only for exact multiples:
    // 10000 is 1w, but 10001 is 1.0w.
    const Case cases[] = {{0, "0"},         {9999, "9999"},      {10000, "1w"},
                          {15000, "1.5w"},  {12345, "1.2w"},     {10001, "1.0w"},
                          {19999, "2.0w"},  {250000, "25w"},     {123456789, "12345.7w"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(TreasureCreatorsPage::compactCount(c.count), QString::fromUtf8(c.text));
    }
    // The heights fit 96 px for each full step of text scale above 1, clamped at both ends: 0.8
    // counts as 1.0, 1.5 gives 215 + 48 = 263, and 4.0 gives 407 = 215 + 2 × 96, the same as 3.0
    // would.
    EXPECT_EQ(TreasureCreatorsPage::weeklyStarHeight(1.0), 215);
    EXPECT_EQ(TreasureCreatorsPage::weeklyStarHeight(0.8), 215);
    EXPECT_EQ(TreasureCreatorsPage::weeklyStarHeight(1.5), 263);
    EXPECT_EQ(TreasureCreatorsPage::weeklyStarHeight(4.0), 407);
}

TEST(TreasureCreatorsPage, AFailedFollowSaysSoAndChangesNothing)
{
    auto lists = std::make_shared<Lists>();
    TreasureScreen screen(lists);
    screen.server.on("PUT", QStringLiteral("/api/v1/me/followed-creators/5"),
                     FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500));
    ASSERT_TRUE(screen.showsLists());
    auto *button = screen.tile(5)->findChild<PostFollowButton *>(
        QStringLiteral("creator-follow-button-5"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("关注"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The toast marks the end of the failed request; the button's state is worth checking only
    // after it.
    ASSERT_TRUE(screen.waitFor([&] { return !screen.toast().isEmpty(); }));
    EXPECT_EQ(screen.toast(), QStringLiteral("操作失败，请稍后重试"));
    // The button is looked up again, so the check is on what the page shows now.
    EXPECT_FALSE(screen.tile(5)
                     ->findChild<PostFollowButton *>(QStringLiteral("creator-follow-button-5"))
                     ->following());
    // The tap did not open the creator.
    EXPECT_FALSE(screen.window().findChild<QLabel *>(QStringLiteral("creator_detail_stub")));
}

TEST(TreasureCreatorsPage, AFailedLoadOffersToReloadAndAFollowShows)
{
    auto lists = std::make_shared<Lists>();
    // Set before the screen is built, so the very first load fails.
    lists->fail = true;
    TreasureScreen screen(lists);
    ASSERT_TRUE(screen.waitFor([&] {
        QWidget *view = screen.shownView();
        return view && view->objectName() == QLatin1String("treasure_load_error");
    }));
    auto *reload = screen.discovery()->findChild<QPushButton *>(QStringLiteral("treasure_reload"));
    ASSERT_TRUE(reload);
    EXPECT_EQ(reload->text(), QStringLiteral("重新加载"));
    saveSnapshots(screen.window(), QStringLiteral("treasure_creators_error"));
    // The handler sees this through the shared lists, so the requests made by the reload button
    // succeed.
    lists->fail = false;
    screen.server.on("PUT", QStringLiteral("/api/v1/me/followed-creators/6"),
                     FakeReply::envelope({{"is_following", true}, {"changed", true}}));
    QTest::mouseClick(reload, Qt::LeftButton);
    ASSERT_TRUE(screen.showsLists());

    // A QPointer becomes null when its widget is deleted, so the comparison further down also
    // fails if the tile was deleted and a new one took the same address.
    const QPointer<QWidget> tileBefore = screen.tile(6);
    QTest::mouseClick(screen.tile(6)->findChild<PostFollowButton *>(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] {
        QWidget *tile = screen.tile(6);
        return tile && tile->findChild<PostFollowButton *>()->following();
    }));
    EXPECT_EQ(screen.tile(6), tileBefore.data()) << "the tile stays, with the focus in it";
    auto *counts = screen.tile(6)->findChild<QLabel *>(QStringLiteral("creator_tile_counts"));
    EXPECT_EQ(counts->text(), QStringLiteral("粉丝 1.2w  ·  作品 36"));
    EXPECT_TRUE(screen.toast().isEmpty());
    // Another screen's unfollow shows here too.
    screen.container()
        .read(creatorFollowCoordinatorProvider.notifier())
        .publish(6, screen.container().read(sessionIdentityProvider), false, 9999);
    // Nothing is clicked and no request is made by the test here; the page has to pick the change
    // up from the coordinator.
    ASSERT_TRUE(screen.waitFor([&] {
        return !screen.tile(6)->findChild<PostFollowButton *>()->following();
    }));
    // The label is the one fetched before the unfollow, so it must have been updated in place.
    // 9999 is below 10000 and appears in full.
    EXPECT_EQ(counts->text(), QStringLiteral("粉丝 9999  ·  作品 36"));
    saveSnapshots(screen.window(), QStringLiteral("treasure_creators"));
}

} // namespace
} // namespace orvat::test
