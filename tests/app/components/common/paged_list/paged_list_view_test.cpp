/*
 * Drives OrvatPagedList as a shown widget, with scripted pages behind it and simulated mouse,
 * wheel, key and scroll bar input in front. A test scripts page 1, builds the list, mostly through
 * makeList, acts on it and reads the result from the model's rows, their rectangles and the fetch
 * counts. Painted rows and widget rows are both covered, as are a list that scrolls itself and one
 * embedded in a page's scroll area. Layout and paging take event-loop turns, so settle or
 * drainEvents usually runs between an action and its check.
 */
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/orvat_paged_list_model.h"
#include "app/components/common/paged_list/orvat_refresh_indicator.h"
#include "app/constants/orvat_text_styles.h"
#include "framework/async/virtual_clock.h"
#include "scripted_pages.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

using test::pageOf;
using test::TestItem;
using test::testPage;
using K = PagedRowKind;

const PageCursor first = std::nullopt;
const PageCursor c1 = QStringLiteral("c1");
const PageCursor c2 = QStringLiteral("c2");
// Shared by paintedRows and the geometry checks. Twenty items take 20 * 64 = 1280 px, about twice
// what the default 600 px page shows.
constexpr int rowHeight = 64;

// A row as a screen would paint it: a round avatar, a title and a line of
// detail, a divider below all but the last row.
void paintTestRow(QPainter &painter, const QRect &rect, const TestItem &item,
                  const PagedRowState &state)
{
    // The background goes first because everything after it paints on top. Hovering changes this
    // color alone.
    painter.fillRect(rect, state.hovered ? QColor(0xF4, 0xF3, 0xEF) : OrvatColors::surface);
    // The 40 px circle has 12 px above it and 12 px below: 12 + 40 + 12 = 64, the row height.
    const QRect avatar(rect.left() + 16, rect.top() + 12, 40, 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawEllipse(avatar);
    painter.setFont(OrvatTextStyles::bodyLarge.font());
    painter.setPen(OrvatColors::text);
    // For a row at x 0 the avatar's right() is 16 + 40 - 1 = 55, so the text starts at 67. With 90
    // taken off the width, its box ends 23 px short of the row's right edge.
    painter.drawText(QRect(avatar.right() + 12, rect.top() + 12, rect.width() - 90, 22),
                     Qt::AlignLeft | Qt::AlignVCenter, item.title);
    painter.setFont(OrvatTextStyles::bodySmall.font());
    painter.setPen(OrvatColors::secondaryText);
    painter.drawText(QRect(avatar.right() + 12, rect.top() + 34, rect.width() - 90, 18),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("请求添加你为好友"));
    // bottom() is the last line of pixels inside the rectangle, so the divider stays within this
    // row and does not touch the next one.
    if (!state.last)
        painter.fillRect(QRect(avatar.right() + 12, rect.bottom(), rect.width(), 1),
                         OrvatColors::outline);
}

// The height ignores the width here, so tests can work out positions from row numbers.
OrvatPaintedRows<TestItem> paintedRows()
{
    return {
        .height = [](const TestItem &, int) { return rowHeight; },
        .paint = paintTestRow,
        .text = [](const TestItem &item) { return item.title; },
    };
}

// A widget row, to see that only rows in view get one.
class TestRowWidget : public QLabel
{
public:
    explicit TestRowWidget(QWidget *parent)
        : QLabel(parent)
    {
        // The widget counts in the tests divide the height in view by these 50 px.
        setFixedHeight(50);
    }
    // The item last bound to this widget. Widgets are reused for other rows while scrolling, so
    // tests compare this with the item the row holds now.
    QString boundId;
};

class PagedListViewTest : public ::testing::Test
{
protected:
    void SetUp() override { test::applyAppTheme(); }

    // Script page 1 before calling this, because making the state starts its fetch. Call it once
    // per test: it gives the page its layout, and a widget can have only one.
    OrvatPagedList<TestItem> &makeList(QSize size = {390, 600})
    {
        state = pages.state();
        list = new OrvatPagedList<TestItem>(state, paintedRows(), &page);
        // The indicator's timing runs on this clock, so a test moves it on with advance instead of
        // waiting in real time.
        list->setClock(&clock);
        list->setEmptyText(QStringLiteral("暂无好友申请"));
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(list);
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, OrvatColors::pageBackground);
        page.setPalette(palette);
        page.resize(size);
        page.show();
        settle();
        return *list;
    }

    // Drains twice: the first pass delivers page results, the layout then places the rows, and the
    // second pass handles whatever that layout queued. The list must exist by then.
    void settle()
    {
        test::drainEvents();
        list->doItemsLayout();
        test::drainEvents();
    }

    // Covers the whole model, including rows scrolled out of view.
    std::vector<K> kinds() const
    {
        std::vector<K> out;
        for (const PagedRow &row : list->pagedModel()->rows())
            out.push_back(row.kind);
        return out;
    }

    QString text(int row) const
    {
        return list->pagedModel()->index(row).data(Qt::DisplayRole).toString();
    }

    // The rectangle is in viewport coordinates, so it shifts as the list scrolls and can be
    // compared directly with onViewport.
    QRect rectOf(int row) const { return list->visualRect(list->pagedModel()->index(row)); }
    // Where a widget laid over the rows is, in the viewport.
    QRect onViewport(const QWidget *widget) const
    {
        return QRect(widget->mapTo(list->viewport(), QPoint(0, 0)), widget->size());
    }

    // A scroll area takes mouse and wheel input on its viewport, so events go there and positions
    // are in its coordinates.
    void click(QPoint pos)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pos);
        test::drainEvents();
    }
    void clickRow(int row) { click(rectOf(row).center()); }

    // Qt reports one notch of a common wheel as an angle delta of 120. Positive notches scroll up,
    // or pull when the list is at its top; negative ones scroll down.
    void wheel(int notches)
    {
        const QPoint pos = list->viewport()->rect().center();
        QWheelEvent event(pos, list->viewport()->mapToGlobal(pos), QPoint(),
                          QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(list->viewport(), &event);
        test::drainEvents();
    }

    // Unlike mouse events, keys go to the list itself, the widget that holds the focus.
    void key(int key)
    {
        QTest::keyClick(list, Qt::Key(key));
        test::drainEvents();
    }

    test::ScriptedPages pages;
    VirtualClock clock;
    std::shared_ptr<OrvatPagedListState> state;
    // Declared after the pages, clock and state, so the page and a list inside it are destroyed
    // first, while the things they use still exist.
    QWidget page;
    // Not owned here: the page, or the scroll area in the embedded tests, deletes the list as one
    // of its child widgets.
    OrvatPagedList<TestItem> *list = nullptr;
};

TEST_F(PagedListViewTest, ShowsTheItemsThenTheEndOfTheList)
{
    pages.serve(first, testPage("a", 3));
    makeList();
    EXPECT_EQ(kinds(), (std::vector<K>{K::Item, K::Item, K::Item, K::EndOfList}));
    EXPECT_EQ(text(0), QStringLiteral("条目 a1"));
    EXPECT_EQ(text(3), QStringLiteral("没有更多了"));
    EXPECT_EQ(rectOf(0).height(), rowHeight);
    EXPECT_EQ(rectOf(0).width(), list->viewport()->width());
    // bottom() is top + height - 1, so a row that starts at bottom + 1 leaves no gap.
    EXPECT_EQ(rectOf(1).top(), rectOf(0).bottom() + 1);
    EXPECT_EQ(list->items().size(), 3);
    EXPECT_EQ(list->itemAt(1)->id, QStringLiteral("a2"));
    // Row 3 is the end row, which has no item behind it.
    EXPECT_EQ(list->itemAt(3), nullptr);
}

TEST_F(PagedListViewTest, AnEmptyFirstPageShowsTheEmptyTextAndOffersMoreOnlyWithACursor)
{
    pages.serve(first, pageOf({}));
    makeList();
    EXPECT_EQ(kinds(), std::vector<K>{K::Empty});
    EXPECT_EQ(text(0), QStringLiteral("暂无好友申请"));

    // Page 1 is still empty but now names c1, and that is what adds the LoadMore row.
    pages.serve(first, pageOf({}, c1));
    pages.serve(c1, testPage("b", 1));
    test::runTask(list->refresh().result());
    settle();
    EXPECT_EQ(kinds(), (std::vector<K>{K::Empty, K::LoadMore}));
    EXPECT_EQ(text(1), QStringLiteral("加载更多"));
    // The click fetches c1, whose single item then takes the place of the Empty row.
    clickRow(1);
    EXPECT_EQ(kinds(), (std::vector<K>{K::Item, K::EndOfList}));
}

TEST_F(PagedListViewTest, AFailedSecondPageOffersARetryThatRefetchesOnlyThatPage)
{
    pages.serve(first, testPage("a", 2, c1));
    // Held so that the row can be seen as LoadingMore before the page fails.
    pages.hold(c1);
    makeList();
    clickRow(2); // 加载更多
    EXPECT_EQ(kinds().back(), K::LoadingMore);
    pages.fail(c1);
    settle();
    ASSERT_EQ(kinds().back(), K::LoadMoreFailed);
    EXPECT_EQ(text(2), QStringLiteral("加载更多失败，点击重试"));

    // Only the button acts, not the empty space beside it.
    click(QPoint(4, rectOf(2).center().y()));
    EXPECT_EQ(pages.fetches(c1), 1);
    clickRow(2);
    EXPECT_EQ(pages.fetches(c1), 2);
    EXPECT_EQ(pages.fetches(first), 1);
    pages.answer(c1, testPage("b", 1));
    settle();
    EXPECT_EQ(kinds(), (std::vector<K>{K::Item, K::Item, K::Item, K::EndOfList}));
}

TEST_F(PagedListViewTest, AFailedRefreshKeepsTheRowsUnderTheBannerWhichRetries)
{
    pages.serve(first, testPage("a", 2));
    makeList();
    pages.hold(first);
    // Nobody awaits the result: the refresh runs on by itself, and its failure shows up as a row.
    list->refresh();
    settle();
    EXPECT_EQ(kinds(), (std::vector<K>{K::Item, K::Item})); // no end row while refreshing
    pages.fail(first);
    settle();
    EXPECT_EQ(kinds(), (std::vector<K>{K::RefreshFailed, K::Item, K::Item, K::EndOfList}));
    EXPECT_EQ(text(0), QStringLiteral("刷新失败，点击重试"));

    pages.serve(first, testPage("b", 1));
    // Row 0 is the banner. Clicking it refreshes again, and b1 in place of a1 proves that the new
    // answer arrived.
    clickRow(0);
    settle();
    EXPECT_EQ(kinds(), (std::vector<K>{K::Item, K::EndOfList}));
    EXPECT_EQ(text(0), QStringLiteral("条目 b1"));
}

TEST_F(PagedListViewTest, AFailedFirstLoadOffersARetryUnlessFailuresAreHidden)
{
    pages.hold(first);
    makeList();
    EXPECT_EQ(kinds(), std::vector<K>{K::FirstLoading});
    pages.fail(first);
    settle();
    EXPECT_EQ(kinds(), std::vector<K>{K::FirstLoadFailed});
    EXPECT_EQ(text(0), QStringLiteral("加载失败，点击重试"));

    // The rows follow the option at once, so no settle is needed before the check. Showing
    // failures again brings back the retry row that is clicked below.
    list->setFailures(PagedListFailures::Hidden);
    EXPECT_TRUE(kinds().empty());
    list->setFailures(PagedListFailures::Shown);

    pages.serve(first, testPage("a", 1));
    clickRow(0);
    settle();
    EXPECT_EQ(kinds(), (std::vector<K>{K::Item, K::EndOfList}));
}

TEST_F(PagedListViewTest, ScrollingNearTheEndLoadsTheNextPage)
{
    pages.serve(first, testPage("a", 20, c1));
    pages.serve(c1, testPage("b", 20, c2));
    pages.serve(c2, testPage("c", 5));
    makeList();
    QScrollBar *bar = list->verticalScrollBar();
    // The list must be long enough for positions on both sides of the loading distance, or the
    // checks below would prove nothing.
    ASSERT_GT(bar->maximum(), OrvatPagedListView::defaultLoadMoreDistance * 2);

    // One pixel outside the distance.
    bar->setValue(bar->maximum() - OrvatPagedListView::defaultLoadMoreDistance - 1);
    test::drainEvents();
    EXPECT_EQ(pages.fetches(c1), 0);

    // Now 40 px inside the distance; the maximum has not moved, since no page was added in
    // between.
    bar->setValue(bar->maximum() - OrvatPagedListView::defaultLoadMoreDistance + 40);
    settle();
    EXPECT_EQ(pages.fetches(c1), 1);
    EXPECT_EQ(list->items().size(), 40);
    EXPECT_EQ(pages.fetches(c2), 0); // the list grew: no longer near the end

    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(list->items().size(), 45);
    EXPECT_EQ(kinds().back(), K::EndOfList);
}

// A list that pages earlier (the post detail's comments at 600) keeps its
// own distance: a position inside it loads, one outside does not.
TEST_F(PagedListViewTest, AListWithALongerLoadMoreDistancePagesEarlier)
{
    // 60 rows of 64 px are 3840 px, which leaves well over 1200 px to scroll in a 600 px view.
    pages.serve(first, testPage("a", 60, c1));
    pages.serve(c1, testPage("b", 5));
    makeList();
    list->setLoadMoreDistance(600);
    EXPECT_EQ(list->loadMoreDistance(), 600);
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1200);

    // With 601 px left below, the position is one pixel short of the distance of 600.
    bar->setValue(bar->maximum() - 601);
    test::drainEvents();
    EXPECT_EQ(pages.fetches(c1), 0);

    bar->setValue(bar->maximum() - 500); // beyond the default distance, inside this one
    settle();
    EXPECT_EQ(pages.fetches(c1), 1);
}

TEST_F(PagedListViewTest, TheWheelAtTheEndOfAShortListLoadsMore)
{
    pages.serve(first, testPage("a", 2, c1));
    pages.serve(c1, testPage("b", 2));
    makeList();
    // Two rows of 64 px and the paging row do not fill the 600 px view, so the scroll bar cannot
    // move and ask for page 2. The wheel turn itself has to.
    wheel(-1);
    EXPECT_EQ(list->items().size(), 4);
}

TEST_F(PagedListViewTest, PullingPastTheTopWithTheWheelRefreshes)
{
    pages.serve(first, testPage("a", 20, c1));
    makeList();
    OrvatRefreshIndicator *indicator = list->refreshIndicator();

    // Away from the top the wheel only scrolls.
    list->verticalScrollBar()->setValue(200);
    wheel(1);
    EXPECT_LT(list->verticalScrollBar()->value(), 200);
    EXPECT_EQ(indicator->pull(), 0);
    list->verticalScrollBar()->setValue(0);

    // Half a pull that stops goes away again.
    wheel(1);
    // pull() is a share of the full pull, and one notch is worth half of it.
    EXPECT_DOUBLE_EQ(indicator->pull(), 0.5);
    EXPECT_TRUE(indicator->isVisible());
    // Once no further notch comes, 400 ms of virtual time are enough for the pull to fall back to
    // 0.
    clock.advance(400ms);
    EXPECT_EQ(indicator->pull(), 0);
    EXPECT_FALSE(indicator->isVisible());
    // Still just the first load: half a pull asked for nothing.
    EXPECT_EQ(pages.fetches(first), 1);

    // A full pull refreshes, and the indicator stays while it runs.
    pages.hold(first);
    // This notch and the next add up to 1.0, a full pull, and that starts the reload.
    wheel(1);
    wheel(1);
    EXPECT_EQ(pages.fetches(first), 2);
    EXPECT_TRUE(indicator->isRefreshing());
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_EQ(indicator->geometry().center().y(),
              OrvatRefreshIndicator::displacement + OrvatRefreshIndicator::diameter / 2);
    wheel(3); // pulling on during the refresh does not start another
    EXPECT_EQ(pages.fetches(first), 2);

    pages.answer(first, testPage("n", 3));
    settle();
    EXPECT_FALSE(indicator->isRefreshing());
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_EQ(list->items().size(), 3);
}

TEST_F(PagedListViewTest, F5RefreshesAndTwoQuickPressesReloadOnce)
{
    pages.serve(first, testPage("a", 2));
    makeList();
    list->setFocus();
    // Holding page 1 keeps the first refresh running when the second F5 arrives. The 2 fetches
    // checked below are the first load and one reload.
    pages.hold(first);
    key(Qt::Key_F5);
    key(Qt::Key_F5);
    EXPECT_EQ(pages.fetches(first), 2);
    EXPECT_TRUE(list->refreshIndicator()->isRefreshing());
    pages.answer(first, testPage("b", 2));
    settle();
    EXPECT_EQ(text(0), QStringLiteral("条目 b1"));
}

TEST_F(PagedListViewTest, KeysMoveBetweenRowsThatActAndEnterActs)
{
    pages.serve(first, testPage("a", 20, c1));
    // Held so that the load started by End stays open until the test fails it.
    pages.hold(c1);
    makeList();
    std::vector<QString> activated;
    list->onItemActivated([&](const TestItem &item) { activated.push_back(item.id); });
    // Focus that arrives by Tab makes the first row that acts the current one, which gives the
    // arrow keys a place to start.
    list->setFocus(Qt::TabFocusReason);
    test::drainEvents();
    EXPECT_EQ(list->currentIndex().row(), 0);

    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(activated, std::vector<QString>{"a2"});

    key(Qt::Key_PageDown);
    // A 600 px view holds about 9 rows of 64 px. Landing past row 5 is a loose bound that still
    // tells a page-sized jump from a single step.
    const int afterPage = list->currentIndex().row();
    EXPECT_GT(afterPage, 5);
    // The whole rectangle has to be inside the viewport, so a row that is only partly scrolled
    // into view fails here.
    EXPECT_TRUE(list->viewport()->rect().contains(rectOf(afterPage)))
        << afterPage << " " << rectOf(afterPage).top() << " " << list->viewport()->height();

    // End goes to the last row that acts, and to the end, which pages on.
    key(Qt::Key_End);
    // Row 19 is the 20th item, not the paging row below it. Scrolling to the bottom also came
    // within loading distance, hence the one fetch of c1.
    EXPECT_EQ(list->currentIndex().row(), 19);
    EXPECT_TRUE(list->viewport()->rect().contains(rectOf(19)));
    EXPECT_EQ(pages.fetches(c1), 1);
    pages.fail(c1);
    settle();
    // The paging row now offers a retry, so Down can move past the last item onto it.
    key(Qt::Key_Down);
    ASSERT_EQ(list->currentIndex().row(), list->rowOf(K::LoadMoreFailed));
    key(Qt::Key_Enter);
    EXPECT_EQ(pages.fetches(c1), 2);

    key(Qt::Key_Home);
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    key(Qt::Key_Up); // nothing above the first row that acts
    EXPECT_EQ(list->currentIndex().row(), 0);
}

TEST_F(PagedListViewTest, AClickActivatesTheItemUnderIt)
{
    pages.serve(first, testPage("a", 3));
    makeList();
    std::vector<QString> activated;
    list->onItemActivated([&](const TestItem &item) { activated.push_back(item.id); });
    clickRow(2);
    click(QPoint(10, rectOf(3).bottom() + 40)); // below the rows
    EXPECT_EQ(activated, std::vector<QString>{"a3"});
}

TEST_F(PagedListViewTest, TheHeaderSeesTheItemsShownAndTheFooterFollowsTheEndRow)
{
    pages.serve(first, testPage("a", 2, c1));
    pages.serve(c1, testPage("b", 3));
    makeList();
    auto *header = new QLabel;
    header->setFixedHeight(40);
    auto *footer = new QLabel(QStringLiteral("兑换规则"));
    footer->setFixedHeight(30);
    // The callback gets the items shown and runs again as they change: the header says 2 here and
    // 5 once page 2 has arrived.
    list->setHeader(header, [header](const QList<TestItem> &items) {
        header->setText(QStringLiteral("共 %1 条").arg(items.size()));
    });
    list->setFooterWidget(footer);
    // QMargins takes left, top, right, bottom, so this puts 8 px above the header and 12 px below
    // the footer, each as a row of its own.
    list->setInsets(QMargins(0, 8, 0, 12));
    settle();
    EXPECT_EQ(header->text(), QStringLiteral("共 2 条"));
    EXPECT_EQ(kinds(), (std::vector<K>{K::TopInset, K::Header, K::Item, K::Item, K::LoadMore,
                                       K::Footer, K::BottomInset}));
    // The top inset is row 0, so the header is row 1, and its widget lies exactly over that row's
    // rectangle.
    EXPECT_EQ(onViewport(header), rectOf(1));
    EXPECT_EQ(onViewport(header).y(), 8);

    header->setFixedHeight(72); // the rows below make room
    // Only drained, without the layout that settle forces: the list has to notice the header's new
    // height by itself.
    test::drainEvents();
    EXPECT_EQ(rectOf(1).height(), 72);
    EXPECT_EQ(rectOf(2).top(), 8 + 72);

    list->state().loadMore();
    settle();
    EXPECT_EQ(header->text(), QStringLiteral("共 5 条"));
    EXPECT_EQ(onViewport(footer), rectOf(list->rowOf(K::Footer)));
    EXPECT_EQ(onViewport(footer).y(), rectOf(list->rowOf(K::EndOfList)).bottom() + 1);
}

TEST_F(PagedListViewTest, WidgetRowsUseAFewWidgetsForTheRowsInView)
{
    pages.serve(first, testPage("a", 200));
    // Built by hand because makeList uses painted rows.
    state = pages.state();
    // Counts every create call in this test, so it would climb if scrolling made new widgets
    // instead of reusing the old ones.
    int created = 0;
    OrvatWidgetRows<TestItem, TestRowWidget> rows{
        .create =
            [&created](QWidget *parent) {
                ++created;
                return new TestRowWidget(parent);
            },
        .bind =
            [](TestRowWidget &row, const TestItem &item) {
                row.boundId = item.id;
                row.setText(item.title);
            },
    };
    list = new OrvatPagedList<TestItem>(state, rows, &page);
    list->setClock(&clock);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    page.resize(390, 500);
    page.show();
    settle();

    const auto checkBound = [this] {
        for (int row = 0; row < list->pagedModel()->rowCount(); ++row) {
            const QRect r = rectOf(row);
            // Skips the end row, which has no item, and rows out of view, which need no widget.
            if (!list->itemAt(row) || !r.intersects(list->viewport()->rect()))
                continue;
            // The cast holds because create makes nothing but TestRowWidget.
            auto *widget = static_cast<TestRowWidget *>(list->rowWidget(row));
            // A failed ASSERT returns from the lambda alone. That keeps a null widget from being
            // read below, while the test itself goes on.
            ASSERT_NE(widget, nullptr) << row;
            EXPECT_EQ(widget->boundId, list->itemAt(row)->id);
            EXPECT_EQ(onViewport(widget), r);
        }
    };
    EXPECT_EQ(rectOf(0).height(), 50);
    // A 500 px view holds 10 rows of 50 px, or 11 when it starts part way into one. The bound of
    // 12 leaves one to spare.
    EXPECT_LE(list->rowWidgets().size(), 500 / 50 + 2);
    checkBound();

    // 200 rows take 10000 px. 1234 stops 34 px into row 24, so the view cuts through rows at both
    // ends; then come a far jump, the very end and the way back to the start.
    for (const int value : {1234, 5000, list->verticalScrollBar()->maximum(), 0}) {
        list->verticalScrollBar()->setValue(value);
        test::drainEvents();
        checkBound();
    }
    EXPECT_LE(created, 500 / 50 + 4); // a widget per row in view, one more to measure
}

TEST_F(PagedListViewTest, RowsThatGrowWithTheWidthKeepTheScrollBarInsteadOfFlippingIt)
{
    // Two rows half as tall as the list is wide: as wide as the list, they
    // overflow a list 2 px shorter than that; beside the scroll bar, they fit.
    pages.serve(first, testPage("a", 2));
    state = pages.state();
    OrvatPaintedRows<TestItem> rows = paintedRows();
    rows.height = [](const TestItem &, int width) { return width / 2; };
    list = new OrvatPagedList<TestItem>(state, rows, &page);
    list->setClock(&clock);
    // An end row would add its own height and upset the sums below.
    list->setEndOfListShown(false);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    page.resize(390, 600);
    page.show();
    settle();
    ASSERT_EQ(list->pagedModel()->rowCount(), 2);

    // At the full 390 px the rows take 2 * 195 = 390 px and overflow 388, so the bar appears.
    // Beside a bar of, say, 10 px they take 2 * 190 = 380 px and fit. Hiding the bar because they
    // fit would widen the rows and bring the overflow straight back.
    page.resize(390, 388);
    settle();
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    // Each row is half as tall as it is wide, so a total equal to the viewport's width shows that
    // the rows were measured beside the bar.
    EXPECT_EQ(rectOf(1).bottom() + 1 - rectOf(0).top(), list->viewport()->width());

    // A new size lets the bar come and go as needed again.
    page.resize(390, 600);
    settle();
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
}

TEST_F(PagedListViewTest, EmbeddedItLoadsAsThePagesScrollAreaNearsItsBottom)
{
    pages.serve(first, testPage("a", 10, c1));
    pages.serve(c1, testPage("b", 10));
    state = pages.state();
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *banner = new QWidget;
    // With 500 px above the list, the loading distance has to be measured where the page's scroll
    // area shows the list, not from the list's own top.
    banner->setFixedHeight(500);
    column->addWidget(banner);
    list = new OrvatPagedList<TestItem>(state, paintedRows());
    list->setPlacement(PagedListPlacement::Embedded);
    list->setClock(&clock);
    column->addWidget(list);
    column->addStretch();
    // Hands the content, with the banner and the list in it, to the area, which deletes them when
    // it goes out of scope.
    area.setWidget(content);
    area.resize(390, 400);
    area.show();
    settle();

    // The list is as tall as its rows and does not scroll itself.
    EXPECT_EQ(list->height(), 10 * rowHeight + rectOf(10).height());
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);

    QScrollBar *outer = area.verticalScrollBar();
    // The list's bottom edge sits at 500 + 690 = 1190 in the scrolled content.
    outer->setValue(300); // 890 in view: more than 280 below the 400 high viewport
    test::drainEvents();
    EXPECT_EQ(pages.fetches(c1), 0);
    // The list's bottom edge is now 590 - 400 = 190 px below the viewport; at 300 it was 890 - 400
    // = 490 px below.
    outer->setValue(600); // 590: within 280 of the viewport's bottom
    settle();
    EXPECT_EQ(pages.fetches(c1), 1);
    EXPECT_EQ(list->items().size(), 20);

    // Scrolling back up never loads; the wheel over the list scrolls the page.
    pages.serve(c1, testPage("b", 10, c2));
    outer->setValue(0);
    settle();
    EXPECT_EQ(pages.fetches(c2), 0);
    list->verticalScrollBar()->setValue(0);
    const QPoint inList = list->viewport()->mapFrom(&area, QPoint(100, 350));
    QWheelEvent wheelDown(inList, list->viewport()->mapToGlobal(inList), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // The list has nothing to scroll itself, so a wheel event sent to its viewport has to move the
    // page instead.
    QApplication::sendEvent(list->viewport(), &wheelDown);
    EXPECT_GT(outer->value(), 0);
}

TEST_F(PagedListViewTest, EmbeddedWidgetRowsCoverOnlyWhatThePageShows)
{
    pages.serve(first, testPage("a", 100));
    state = pages.state();
    OrvatWidgetRows<TestItem, TestRowWidget> rows{
        .create = [](QWidget *parent) { return new TestRowWidget(parent); },
        .bind = [](TestRowWidget &row, const TestItem &item) { row.boundId = item.id; },
    };
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    list = new OrvatPagedList<TestItem>(state, rows);
    list->setPlacement(PagedListPlacement::Embedded);
    list->setClock(&clock);
    column->addWidget(list);
    area.setWidget(content);
    area.resize(390, 400);
    area.show();
    settle();
    // The list is laid out at its full height, far more than the 400 px the page shows, so the
    // number of widgets has to follow the page's view and not the list's own size.
    ASSERT_GT(list->height(), 100 * 50);

    for (const int value : {0, 2000, 4321}) {
        area.verticalScrollBar()->setValue(value);
        test::drainEvents();
        // The page shows 8 rows of 50 px, or 9 when it cuts through two; the bound is 10.
        EXPECT_LE(list->rowWidgets().size(), 400 / 50 + 2);
        // The list sits at the top of the content and does not scroll, so value + 200 is the
        // middle of the 400 px in view. At 2000 that is y 2200, which falls in row 44.
        const int row = list->indexAt(QPoint(10, value + 200)).row();
        auto *widget = static_cast<TestRowWidget *>(list->rowWidget(row));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->boundId, list->itemAt(row)->id);
    }
}

TEST_F(PagedListViewTest, AFocusedEmbeddedListLetsItsPageGoWithoutTouchingTheDyingArea)
{
    // The page's scroll area is a window torn down with the list inside it
    // holding the focus: closing the window takes the focus from the list
    // while the area is no longer one (its own destructor has run). The
    // sanitizer build checks that nothing calls into the area then.
    pages.serve(first, testPage("a", 5));
    state = pages.state();
    OrvatWidgetRows<TestItem, TestRowWidget> rows{
        .create = [](QWidget *parent) { return new TestRowWidget(parent); },
        .bind = [](TestRowWidget &row, const TestItem &item) { row.boundId = item.id; },
    };
    // Both rounds share one state, which outlives the list deleted in the first.
    for (const bool widgetRows : {false, true}) {
        SCOPED_TRACE(widgetRows ? "widget rows" : "painted rows");
        // On the heap, so that the test can decide when the area is torn down.
        auto *area = new QScrollArea;
        area->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        list = widgetRows ? new OrvatPagedList<TestItem>(state, rows)
                          : new OrvatPagedList<TestItem>(state, paintedRows());
        list->setPlacement(PagedListPlacement::Embedded);
        list->setClock(&clock);
        column->addWidget(list);
        area->setWidget(content);
        area->resize(390, 400);
        area->show();
        // The window has to be on screen and active before the list can hold the focus. Without
        // the focus, deleting the area would not go through the case this test is for.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(area));
        area->activateWindow();
        QApplication::setActiveWindow(area);
        list->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(list->hasFocus());

        // A QPointer turns null when its widget is destroyed, so it tells whether the list went
        // with the area.
        QPointer<QWidget> gone = list;
        delete area;
        test::drainEvents();
        EXPECT_TRUE(gone.isNull());
        // Keeps the fixture from pointing at the deleted list.
        list = nullptr;
    }
}

TEST_F(PagedListViewTest, TheStateOutlivesTheListThatShowedIt)
{
    pages.serve(first, testPage("a", 2, c1));
    pages.serve(c1, testPage("b", 2));
    makeList();
    list->state().loadMore();
    settle();
    // The fixture's shared pointer keeps the state, with its two loaded pages, alive after the
    // list is gone.
    delete list;
    list = new OrvatPagedList<TestItem>(state, paintedRows(), &page);
    list->setClock(&clock);
    page.layout()->addWidget(list);
    settle();
    // Four items are the two pages together, taken from the state; the new list did not ask for
    // page 1 again.
    EXPECT_EQ(list->items().size(), 4);
    EXPECT_EQ(pages.fetches(first), 1);
}

TEST_F(PagedListViewTest, RefusesAStateOfAnotherItemType)
{
    pages.serve(first, testPage("a", 1));
    state = pages.state();
    struct Other
    {
    };
    // The item type is not part of the state's C++ type, so this mismatch compiles and can only be
    // caught when the constructor runs. The extra parentheses keep the comma in the call from
    // splitting the macro's arguments.
    EXPECT_THROW((OrvatPagedList<Other>(state, OrvatPaintedRows<Other>{})), std::logic_error);
}

TEST_F(PagedListViewTest, RendersEachState)
{
    // One list walks through its states in order. Each step builds on the one before, so moving a
    // step changes the pictures after it.
    pages.hold(first);
    makeList({390, 520});
    const auto snap = [this](const char *name) {
        // Finishes loading and layout first, so the picture does not catch the list half way.
        settle();
        test::saveSnapshots(page, QString::fromLatin1(name));
    };
    snap("paged_list_first_load");

    pages.fail(first);
    snap("paged_list_first_load_failed");

    pages.serve(first, pageOf({}));
    test::runTask(list->refresh().result());
    snap("paged_list_empty");

    pages.serve(first, testPage("a", 5, c1));
    // Holding c1 before the refresh lets the same rows be pictured with LoadMore, then
    // LoadingMore, then the failure.
    pages.hold(c1);
    test::runTask(list->refresh().result());
    snap("paged_list_rows_more");
    list->state().loadMore();
    snap("paged_list_loading_more");
    pages.fail(c1);
    snap("paged_list_load_more_failed");
    // Sends a new request for c1, which is held as well, so the answer on the next line has
    // something to fill.
    list->state().retryLastPage();
    pages.answer(c1, testPage("b", 2));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    snap("paged_list_end");

    list->verticalScrollBar()->setValue(0);
    // A widget has the keyboard focus only in the active window, so the page is activated before
    // the focus pictures.
    page.activateWindow();
    list->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Down);
    snap("paged_list_keyboard_item");
    key(Qt::Key_End);
    snap("paged_list_keyboard_end");
    // Returns to the first row, so the refresh pictures start from the top of the list.
    key(Qt::Key_Home);

    // Held so that the refresh is still running when its picture is taken.
    pages.hold(first);
    list->refresh();
    snap("paged_list_refreshing");
    pages.fail(first);
    snap("paged_list_refresh_failed");
}

} // namespace
} // namespace orvat
