// The bookmark group pages against a loopback service: the overview with its
// system views, search and load failure; the management page's order and
// its guard; the detail page's lists, the group deleted meanwhile, and the
// move sheet of a bookmark that can no longer be viewed.
#include "app/components/bookmark_group/bookmark_move_sheet.h"
#include "app/components/bookmark_group/bookmark_navigation_row.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/pages/bookmark_group/bookmark_detail_row_widget.h"
#include "app/pages/bookmark_group/bookmark_group_detail_page.h"
#include "app/pages/bookmark_group/bookmark_group_management_page.h"
#include "app/pages/bookmark_group/bookmark_groups_page.h"
#include "app/viewmodels/bookmark_group/bookmark_group_detail_state.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"
#include "tests/support/task_probe.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;
using namespace std::chrono_literals;

const QString kGroups = QStringLiteral("/api/v1/me/bookmark-groups");
const QString kBookmarks = QStringLiteral("/api/v1/me/bookmarks");
const QString kUnavailable = QStringLiteral("/api/v1/me/bookmarks/unavailable");

// What the service holds for the signed-in user.
struct BookmarkWorld
{
    int groupsStatus = 200; // another status refuses the groups read
    bool hasMore = false;   // the first page of bookmarks names a next one
    json groups = json::array({{{"id", "g1"}, {"name", "Trip notes"}, {"count", 2}},
                               {{"id", "g2"}, {"name", "美食"}, {"count", 1}},
                               {{"id", "g3"}, {"name", "稍后再看"}, {"count", 0}}});
    json unavailable = json::array();

    // Built afresh for each request, so a test that changes the world sees the change at the next
    // read. The quota line and the system views on the overview take their numbers from here.
    FakeReply snapshot() const
    {
        if (groupsStatus != 200)
            return FakeReply::raw(groupsStatus);
        return FakeReply::envelope({{"groups", groups},
                                    {"revision", 3},
                                    {"group_limit", 20},
                                    {"can_reorder", true},
                                    {"ungrouped_count", 5},
                                    {"total_count", groups.size()}});
    }

    static json post(qint64 id)
    {
        return {{"id", id},
                {"title", "收藏 " + std::to_string(id)},
                {"content", "内容"},
                {"author", {{"id", 7}, {"display_name", "作者"}}}};
    }

    // Gives each view its own range of ids, so a test can tell from the first post which list was
    // read.
    FakeReply bookmarks(const RecordedRequest &request) const
    {
        json items = json::array();
        const QString group = request.query.queryItemValue(QStringLiteral("group_id"));
        // No group gives posts 101 to 103, g1 gives 201 to 203, and any other group, "ungrouped"
        // included, gives 301 to 303.
        const qint64 base = group.isEmpty() ? 100 : group == QLatin1String("g1") ? 200 : 300;
        for (qint64 i = 1; i <= 3; ++i)
            items.push_back(post(base + i));
        // Only a read without a cursor can announce a next page, so paging ends with the second
        // read at the latest.
        const bool more = hasMore && !request.query.hasQueryItem(QStringLiteral("cursor"));
        return FakeReply::envelope({{"items", items},
                                    {"has_more", more},
                                    {"next_cursor", more ? json("c2") : json(nullptr)}});
    }

    // Answers with the same list whatever group the request names.
    FakeReply unavailableList() const
    {
        return FakeReply::envelope({{"items", unavailable}, {"has_more", false}});
    }
};

class BookmarkScreen : public test::RoutedPageScreen
{
public:
    // Fills the world, builds the window with the three bookmark routes and opens `location`. The
    // world has to be complete before open(), because the page starts reading as soon as it is
    // there.
    explicit BookmarkScreen(const QString &location,
                            const std::function<void(BookmarkWorld &)> &prepare = {})
        : world(std::make_shared<BookmarkWorld>())
    {
        if (prepare)
            prepare(*world);
        build(
            {},
            [](ProviderContainer &c) {
                // The fixed path "manage" stands before the pattern with ":group_id", which would
                // fit that path as well.
                return std::vector<RouteEntry>{
                    Route{
                        .path = QStringLiteral("/mine/bookmark-groups"),
                        .builder = [&c](const RouteState &) { return new BookmarkGroupsPage(c); }},
                    Route{.path = QStringLiteral("/mine/bookmark-groups/manage"),
                          .builder =
                              [&c](const RouteState &) {
                                  return new BookmarkGroupManagementPage(c);
                              }},
                    Route{.path = QStringLiteral("/mine/bookmark-groups/:group_id"),
                          .builder =
                              [&c](const RouteState &state) {
                                  // The system views come through this route too: "all" and
                                  // "ungrouped" arrive as the group id. The parameter can be read
                                  // without a check because the route matches only when it is
                                  // present.
                                  return new BookmarkGroupDetailPage(
                                      c, *state.pathParameter(QStringLiteral("group_id")));
                              }},
                };
            },
            QSize(420, 780));
        // The server's handlers hold the world through their own shared pointer and do not depend
        // on this screen still being there.
        std::shared_ptr<BookmarkWorld> shared = world;
        open(location, [this, shared] {
            server.on("GET", kGroups,
                      [shared](const RecordedRequest &) { return shared->snapshot(); });
            server.on("GET", kBookmarks,
                      [shared](const RecordedRequest &r) { return shared->bookmarks(r); });
            server.on("GET", kUnavailable,
                      [shared](const RecordedRequest &) { return shared->unavailableList(); });
        });
    }

    // Runs before the members and the base class are destroyed, so the server has stopped
    // answering by the time the pages go away.
    ~BookmarkScreen() override { server.holdEverything(); }

    OrvatAlertDialog *dialog() { return window().findChild<OrvatAlertDialog *>(); }
    QString dialogTitle()
    {
        // Empty when no dialog is open. The title widget of an open one must be a QLabel, as the
        // cast is not checked.
        return dialog() ? qobject_cast<QLabel *>(dialog()->titleWidget())->text() : QString();
    }
    // The titles in the order of the group rows, so a comparison covers both the filter and the
    // order.
    QStringList rowTitles(BookmarkGroupsPage *page) const
    {
        QStringList titles;
        for (BookmarkNavigationRow *row : page->groupRows())
            titles.append(row->text());
        return titles;
    }

    // Shared with the server's handlers: a change made here by a test shows in the next reply.
    std::shared_ptr<BookmarkWorld> world;
};

TEST(BookmarkGroupsPage, ShowsTheViewsAndFiltersTheGroups)
{
    BookmarkScreen screen(QStringLiteral("/mine/bookmark-groups"));
    auto *page = screen.page<BookmarkGroupsPage>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(screen.waitFor([&] { return page->groupRows().size() == 3; }));
    // The three groups of the world against the limit of 20 in the snapshot.
    EXPECT_EQ(page->quotaLine()->text(), QStringLiteral("3 / 20"));
    // The 5 is the snapshot's ungrouped count, not a number of posts the page has loaded.
    EXPECT_EQ(page->ungroupedRow()->subtitle(), QStringLiteral("系统视图，不占额度 · 5 条"));
    EXPECT_TRUE(page->ungroupedRow()->isEnabled());
    EXPECT_EQ(page->groupRows().first()->subtitle(), QStringLiteral("可编辑 · 2 条"));
    test::saveSnapshots(screen.window(), QStringLiteral("bookmark_groups_page"));

    // Blanks alone count as no search, blanks around a word are dropped, case is ignored, and part
    // of a name is enough for a match.
    const struct
    {
        QString query;
        QStringList shown;
        bool noMatch;
    } cases[] = {
        {QStringLiteral("  "),
         {QStringLiteral("Trip notes"), QStringLiteral("美食"), QStringLiteral("稍后再看")},
         false},
        {QStringLiteral(" TRIP "), {QStringLiteral("Trip notes")}, false},
        {QStringLiteral("美"), {QStringLiteral("美食")}, false},
        {QStringLiteral("没有"), {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        page->searchField()->setText(c.query);
        // Read right after setText() without waiting, so the filter must work at once on the
        // groups already loaded and not ask the service.
        EXPECT_EQ(screen.rowTitles(page), c.shown);
        // isHidden() tells whether the widget itself was hidden, whatever its parents do;
        // isVisible() would also depend on the window being shown.
        EXPECT_EQ(!page->emptyText()->isHidden(), c.noMatch);
        EXPECT_EQ(!page->clearSearchButton()->isHidden(), c.noMatch);
    }
    // The last case leaves its search in the field, so the page still shows the state without a
    // match for this check, the snapshot and the clear button.
    EXPECT_EQ(page->emptyText()->text(), QStringLiteral("没有匹配的分组"));
    test::saveSnapshots(screen.window(), QStringLiteral("bookmark_groups_no_match"));
    QTest::mouseClick(page->clearSearchButton(), Qt::LeftButton);
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    EXPECT_EQ(page->groupRows().size(), 3);

    // A group opens its page.
    QTest::mouseClick(page->groupRows().at(1), Qt::LeftButton);
    // Row 1 is g2 again because clearing the search brought back all three groups in their order.
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.router().location() == QStringLiteral("/mine/bookmark-groups/g2"); }));
}

TEST(BookmarkGroupsPage, WithoutGroupsAllBookmarksStillOpens)
{
    // Only the groups read is refused; the bookmarks are still served.
    BookmarkScreen screen(QStringLiteral("/mine/bookmark-groups"),
                          [](BookmarkWorld &w) { w.groupsStatus = 500; });
    auto *page = screen.page<BookmarkGroupsPage>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(screen.waitFor([&] { return !page->loadErrorCard()->isHidden(); }));
    // The list of all bookmarks needs nothing from the groups and stays open. The ungrouped view,
    // managing and creating all wait for a snapshot that never came.
    EXPECT_TRUE(page->allRow()->isEnabled());
    EXPECT_FALSE(page->ungroupedRow()->isEnabled());
    EXPECT_FALSE(page->manageButton()->isEnabled());
    EXPECT_FALSE(page->createButton()->isEnabled());
    test::saveSnapshots(screen.window(), QStringLiteral("bookmark_groups_load_error"));
    QTest::mouseClick(page->allRow(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.router().location() == QStringLiteral("/mine/bookmark-groups/all"); }));
}

TEST(BookmarkGroupManagementPage, OrdersTheDraftAndAsksBeforeDroppingIt)
{
    BookmarkScreen screen(QStringLiteral("/mine/bookmark-groups/manage"));
    auto *page = screen.page<BookmarkGroupManagementPage>();
    ASSERT_TRUE(page);
    // Cards on screen are not enough: the order may be changed only once the page allows editing.
    ASSERT_TRUE(
        screen.waitFor([&] { return page->cards().size() == 3 && page->editingAllowed(); }));
    screen.settle();
    // Finds a button of a card by object name. The index means the position at the time of the
    // call, so after each reorder the same index can reach another group.
    const auto arrowOf = [&](int card, const char *key) {
        return page->cards().at(card)->findChild<QToolButton *>(QString::fromLatin1(key));
    };
    // The first card has nowhere to go up and the last has nowhere to go down.
    EXPECT_FALSE(arrowOf(0, "bookmark-manage-up")->isEnabled());
    EXPECT_TRUE(arrowOf(0, "bookmark-manage-down")->isEnabled());
    EXPECT_FALSE(arrowOf(2, "bookmark-manage-down")->isEnabled());
    EXPECT_EQ(arrowOf(0, "bookmark-manage-handle")->accessibleName(),
              QStringLiteral("拖动Trip notes排序"));
    // There is nothing to save while the draft equals the order that was loaded.
    EXPECT_FALSE(page->saveButton()->isEnabled());

    // A drag of the first card to the end.
    page->dropGroup(0, 3);
    // The target 3 in the drop is a gap between cards, not a card: it lies after the last of
    // three, so g1, g2, g3 becomes g2, g3, g1.
    ASSERT_TRUE(page->draft()->dirty());
    EXPECT_EQ(page->draft()->current(),
              (QStringList{QStringLiteral("g2"), QStringLiteral("g3"), QStringLiteral("g1")}));
    EXPECT_EQ(page->stateLine()->text(), QStringLiteral("顺序尚未保存；改名和删除会各自保存。"));
    EXPECT_TRUE(page->saveButton()->isEnabled());
    // Alt+Down on a handle moves its card.
    QToolButton *handle = arrowOf(0, "bookmark-manage-handle");
    // After the drop card 0 is g2, so one step down swaps it with g3 and gives g3, g2, g1.
    handle->setFocus();
    QTest::keyClick(handle, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(page->draft()->current(),
              (QStringList{QStringLiteral("g3"), QStringLiteral("g2"), QStringLiteral("g1")}));
    test::saveSnapshots(screen.window(), QStringLiteral("bookmark_group_management_dirty"));

    // Back through the router asks first; staying keeps the order.
    const QString location = screen.router().location();
    // Going back cannot finish until the question is answered. The probe holds the running task so
    // that the test can go on and answer the dialog itself.
    test::TaskProbe<bool> backing(screen.router().back());
    screen.advance(300ms);
    ASSERT_TRUE(screen.waitFor([&] { return screen.dialog() != nullptr; }));
    EXPECT_EQ(screen.dialogTitle(), QStringLiteral("放弃未保存的排序？"));
    test::saveSnapshots(screen.window(), QStringLiteral("bookmark_group_management_leave"));
    // The first action is the one that stays on the page, as the unchanged location below
    // confirms.
    qobject_cast<QPushButton *>(screen.dialog()->actions()[0])->click();
    screen.advance(300ms);
    // Going back has to be over before the location is read, or a late departure would go
    // unnoticed.
    screen.settle();
    EXPECT_EQ(screen.router().location(), location);
    EXPECT_TRUE(page->draft()->dirty());

    // Saving sends the order and leaves.
    screen.server.on("POST", QStringLiteral("/api/v1/me/bookmark-groups/commands"),
                     [](const RecordedRequest &request) {
                         // Answers as the service would after a successful reorder: the groups
                         // come back in the order that was sent and the operation id is repeated,
                         // so the reply belongs to this very command.
                         const json body = request.jsonBody();
                         // Each group gets its id as its name too, since the test looks only at
                         // the order.
                         json groups = json::array();
                         for (const json &id : body["ordered_ids"])
                             groups.push_back({{"id", id}, {"name", id}});
                         // The revision is one above the 3 of the first snapshot, which marks the
                         // result as the newer state.
                         return FakeReply::envelope({{"operation_id", body["operation_id"]},
                                                     {"kind", "reorder_groups"},
                                                     {"state", "succeeded"},
                                                     {"result",
                                                      {{"groups", groups},
                                                       {"revision", 4},
                                                       {"group_limit", 20},
                                                       {"can_reorder", true},
                                                       {"total_count", groups.size()}}}});
                     });
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    // The page may be gone once the location has changed, so from here on only the server's
    // records are used.
    ASSERT_TRUE(screen.waitFor([&] { return screen.router().location() != location; }));
    const auto sent =
        screen.server.requestsTo("POST", QStringLiteral("/api/v1/me/bookmark-groups/commands"));
    // One tap must send one command; neither the drag, the key press nor the abandoned departure
    // may have sent another.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].jsonBody()["ordered_ids"], json::array({"g3", "g2", "g1"}));
}

TEST(BookmarkGroupPages, APullPastTheTopOfTheOverviewOrTheManagementPageReadsTheGroupsAgain)
{
    // The two pages share no type here, so each case brings its own way to reach the pull area and
    // count the groups. Both look the page up in the window on each call and expect it to be
    // there.
    struct Case
    {
        const char *location;
        std::function<OrvatPullRefreshArea *(QWidget &)> area;
        std::function<int(QWidget &)> shownGroups;
    };
    const Case cases[] = {
        {"/mine/bookmark-groups",
         [](QWidget &w) { return w.findChild<BookmarkGroupsPage *>()->pullArea(); },
         [](QWidget &w) { return int(w.findChild<BookmarkGroupsPage *>()->groupRows().size()); }},
        {"/mine/bookmark-groups/manage",
         [](QWidget &w) { return w.findChild<BookmarkGroupManagementPage *>()->pullArea(); },
         [](QWidget &w) {
             return int(w.findChild<BookmarkGroupManagementPage *>()->cards().size());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        BookmarkScreen screen(QString::fromLatin1(c.location));
        ASSERT_TRUE(screen.waitFor([&] { return c.shownGroups(screen.window()) == 3; }));
        screen.settle();
        // Counted after the page has settled, so the check at the end does not depend on how many
        // reads opening it took.
        const int reads = screen.server.count("GET", kGroups);
        // Added on the service's side only: a fourth group can appear on the page solely through
        // another read.
        screen.world->groups.push_back({{"id", "g4"}, {"name", "新分组"}, {"count", 0}});

        OrvatPullRefreshArea *area = c.area(screen.window());
        ASSERT_TRUE(area);
        QWidget *viewport = area->viewport();
        // Each event is one wheel step of 120 upwards. The page already stands at its top, so the
        // three steps cannot scroll and count as a pull past the edge.
        for (int notch = 0; notch < 3; ++notch) {
            const QPointF at = viewport->rect().center();
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // Sent straight to the viewport, which handles it before the call returns.
            QCoreApplication::sendEvent(viewport, &wheel);
        }
        ASSERT_TRUE(screen.waitFor([&] { return c.shownGroups(screen.window()) == 4; }));
        // Gives a second read caused by the later wheel steps time to show in the count.
        screen.settle();
        EXPECT_EQ(screen.server.count("GET", kGroups), reads + 1) << "one pull, one read";
    }
}

TEST(BookmarkGroupDetailPage, ReadsEachViewFromItsOwnList)
{
    // The expected first post follows from the ranges in BookmarkWorld: base 100, 300 or 200 plus
    // one.
    const struct
    {
        QString id;
        QString title;
        QString groupQuery; // empty: none sent
        qint64 firstPost;
    } cases[] = {
        {QStringLiteral("all"), QStringLiteral("全部收藏"), QString(), 101},
        {QStringLiteral("ungrouped"), QStringLiteral("未分组"), QStringLiteral("ungrouped"), 301},
        {QStringLiteral("g1"), QStringLiteral("Trip notes"), QStringLiteral("g1"), 201},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        BookmarkScreen screen(QStringLiteral("/mine/bookmark-groups/") + c.id);
        auto *page = screen.page<BookmarkGroupDetailPage>();
        ASSERT_TRUE(page);
        ASSERT_TRUE(screen.waitFor([&] { return page->state().posts().size() == 3; }));
        // Waited for separately, as the name of a group comes with the groups read, which may be
        // answered after the posts.
        ASSERT_TRUE(screen.waitFor([&] { return page->title() == c.title; }));
        EXPECT_EQ(page->state().posts().first()->id, c.firstPost);
        const auto reads = screen.server.requestsTo("GET", kBookmarks);
        ASSERT_FALSE(reads.isEmpty());
        EXPECT_EQ(reads.first().query.queryItemValue(QStringLiteral("group_id")), c.groupQuery);
        // An absent parameter and an empty one both give an empty value above, so its presence is
        // checked as well: for all bookmarks none may be sent.
        EXPECT_EQ(reads.first().query.hasQueryItem(QStringLiteral("group_id")),
                  !c.groupQuery.isEmpty());
        // Only a real group can be deleted; the system views hide the button.
        EXPECT_EQ(page->deleteButton()->isHidden(), page->state().isSystemView());
        EXPECT_TRUE(page->missingCard()->isHidden());
    }
}

TEST(BookmarkGroupDetailPage, AnAppendedPageReachesTheListAsOneInsertionAfterThePosts)
{
    // With a next page the paging row closes the list and new posts go in before it; without one
    // they go at the very end. The two insertions differ, so both are tried.
    for (const bool hasMore : {false, true}) {
        SCOPED_TRACE(hasMore ? "with the paging row" : "at the end");
        BookmarkScreen screen(QStringLiteral("/mine/bookmark-groups/g1"),
                              [hasMore](BookmarkWorld &w) { w.hasMore = hasMore; });
        auto *page = screen.page<BookmarkGroupDetailPage>();
        ASSERT_TRUE(page);
        BookmarkGroupDetailState &state = page->state();
        // Both reads must be over before the signals are watched. A reply that came in later would
        // change the rows and add signals of its own.
        ASSERT_TRUE(screen.waitFor([&] {
            return state.posts().size() == 3 && !state.loading() && !state.unavailableLoading() &&
                   state.hasMore() == hasMore;
        }));
        OrvatPagedListModel *model = page->list()->pagedModel();
        // Checks the model's consistency at each change it signals, among others that the
        // announced insertions match the row count.
        QAbstractItemModelTester tester(model);
        // Counted from the first item row, since the model may hold other kinds of rows above it.
        const int firstPost = model->rowOf(PagedRowKind::Item);
        // A copy taken before the change; its item pointers show later whether the old rows were
        // kept.
        const std::vector<PagedRow> before = model->rows();
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

        QList<FeedPost> next;
        // Twenty ids that the service does not use, so none is dropped as already shown.
        for (qint64 id = 501; id <= 520; ++id) {
            FeedPost post;
            post.id = id;
            post.title = QStringLiteral("收藏 %1").arg(id);
            next.append(post);
        }
        // Handed to the state directly, without a request, so that the signals below come from
        // this one append.
        state.appendPage(next);

        ASSERT_EQ(inserted.size(), 1);
        // The signal carries the first and last new row, both included. Posts 201 to 203 hold the
        // rows firstPost to firstPost + 2, so the 20 new ones take firstPost + 3 to firstPost +
        // 22.
        EXPECT_EQ(inserted[0][1].toInt(), firstPost + 3);
        EXPECT_EQ(inserted[0][2].toInt(), firstPost + 22);
        // Neither a rebuild of the list nor a refresh of the old rows may hide behind the right
        // end result.
        EXPECT_TRUE(removed.isEmpty());
        EXPECT_TRUE(changed.isEmpty());
        // The rows a fresh build gives, the ones shown before as the same objects.
        QStringList shown;
        for (const PagedRow &row : model->rows())
            if (row.kind == PagedRowKind::Item)
                shown.append(row.entry.key);
        QStringList built;
        for (const BookmarkDetailRow &row : bookmarkDetailRows(state))
            built.append(row.key);
        EXPECT_EQ(shown, built);
        EXPECT_EQ(shown.last(), hasMore ? QStringLiteral("more") : QStringLiteral("post:520"));
        // Compares addresses and not contents: the rows of the three earlier posts must be the
        // very same objects.
        for (int row = firstPost; row < firstPost + 3; ++row)
            EXPECT_EQ(model->row(row).entry.item, before[std::size_t(row)].entry.item);
        if (hasMore) {
            // The paging row has moved down by the 20 new rows, from firstPost + 3 to firstPost +
            // 23, and is still the same object.
            EXPECT_EQ(model->row(firstPost + 23).entry.item,
                      before[std::size_t(firstPost + 3)].entry.item);
        }

        // A mark set after the append still reaches the row of a post shown before.
        changed.clear();
        // Post 202 is the second of 201 to 203 and therefore stands at firstPost + 1.
        state.toggleOrganising(QStringLiteral("202"));
        ASSERT_EQ(changed.size(), 1);
        EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), firstPost + 1);
        // The model's entry carries only a general pointer; on this page the item rows point to a
        // BookmarkDetailRow, which the cast relies on.
        EXPECT_TRUE(static_cast<const BookmarkDetailRow *>(model->row(firstPost + 1).entry.item)
                        ->organising);
        // Still the insertion from the append: the mark changed a row and added none.
        EXPECT_EQ(inserted.size(), 1);
    }
}

TEST(BookmarkGroupDetailPage, AGroupDeletedMeanwhileSaysSo)
{
    // The world has no g9, yet its bookmarks read still succeeds with three posts. The page must
    // therefore learn from the groups that this one is gone.
    BookmarkScreen screen(QStringLiteral("/mine/bookmark-groups/g9"));
    auto *page = screen.page<BookmarkGroupDetailPage>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(screen.waitFor([&] { return !page->missingCard()->isHidden(); }));
    // There is no group to take a name from, so the general title stands.
    EXPECT_EQ(page->title(), QStringLiteral("收藏分组"));
    test::saveSnapshots(screen.window(), QStringLiteral("bookmark_group_detail_missing"));
}

TEST(BookmarkGroupDetailPage, AnUnavailableBookmarkCanOnlyLeaveItsGroup)
{
    BookmarkScreen screen(QStringLiteral("/mine/bookmark-groups/g1"), [](BookmarkWorld &w) {
        // The entry carries a post id and its group but no title or content, as the post itself
        // can no longer be viewed.
        w.unavailable.push_back({{"unavailable", true}, {"post_id", "900"}, {"group_id", "g1"}});
    });
    screen.server.on(
        "GET", QStringLiteral("/api/v1/me/bookmarks/900/status"),
        FakeReply::envelope({{"post_id", "900"}, {"bookmarked", true}, {"group_id", "g1"}}));
    auto *page = screen.page<BookmarkGroupDetailPage>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(screen.waitFor([&] { return page->state().unavailable().size() == 1; }));
    screen.settle();
    // The posts' organise row, then the section's card, in one list.
    BookmarkDetailRowWidget *first = page->rowWidgets().value(0);
    // value(0) gives null for an empty list, where at(0) would stop the whole test run.
    ASSERT_TRUE(first);
    QTest::mouseClick(first->organiseButton(), Qt::LeftButton);
    screen.settle();
    // The widget is fetched again, because the list may have placed its rows anew after the
    // organise tap.
    EXPECT_FALSE(page->rowWidgets().value(0)->moveButton()->isHidden());
    test::saveSnapshots(screen.window(), QStringLiteral("bookmark_group_detail"));

    BookmarkDetailRowWidget *gone = nullptr;
    // The list keeps widgets only for the rows near the view, so it is scrolled down until the
    // unavailable row gets one. Scrolling may bring in further rows, hence the repeats, and the
    // limit of 20 turns a missing row into a failure instead of an endless loop.
    for (int i = 0; i < 20 && !gone; ++i) {
        for (BookmarkDetailRowWidget *row : page->rowWidgets())
            if (row->row().kind == BookmarkDetailRow::Kind::unavailable)
                gone = row;
        if (!gone) {
            page->list()->scrollToBottom();
            screen.settle();
        }
    }
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->moveButton()->text(), QStringLiteral("移出分组，保留收藏"));
    QTest::mouseClick(gone->moveButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.window().findChild<BookmarkMoveSheet *>(); }));
    // Lets the sheet finish opening before its targets are read.
    screen.advance(300ms);
    auto *sheet = screen.window().findChild<BookmarkMoveSheet *>();
    const QList<QAbstractButton *> targets = sheet->targets()->findChildren<QAbstractButton *>();
    int groupsSeen = 0;
    for (QAbstractButton *target : targets) {
        // Leaving the group is the one target that stays open; it is skipped so that the count
        // below covers the groups only.
        if (target->objectName() == QStringLiteral("bookmark-move-target-none")) {
            EXPECT_TRUE(target->isEnabled());
            continue;
        }
        ++groupsSeen;
        // A group that cannot be chosen must also say so in its text, not just look disabled.
        EXPECT_FALSE(target->isEnabled()) << target->text().toStdString();
        EXPECT_TRUE(target->text().endsWith(QStringLiteral(" · 不可移入")));
    }
    // Without this count the loop would pass even if the sheet listed no group at all.
    EXPECT_EQ(groupsSeen, 3);
    test::saveSnapshots(screen.window(), QStringLiteral("bookmark_group_move_unavailable"));
}

} // namespace
} // namespace orvat
