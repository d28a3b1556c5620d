// The paged list as assistive technology reads it: only through QAccessible,
// from the list's interface down, by role and name.
#include "app/components/common/paged_list/list_accessibility.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "framework/async/virtual_clock.h"
#include "scripted_pages.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/accessible_tree.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using test::TestItem;
using test::testPage;

// No cursor asks for the first page; `c1` is the cursor that page hands on, so fetches of `c1` are
// requests for the second page.
const PageCursor first = std::nullopt;
const PageCursor c1 = QStringLiteral("c1");
using Role = QAccessible::Role;

// A card as screens make them: its title as a label and a button of its own
// whose press is written into the journal.
class TestCard : public QWidget
{
public:
    // The journal is held by reference and must outlive the card. The click handler reads `m_id`
    // when pressed, not when connected, so a card bound to another item reports the new one.
    TestCard(QWidget *parent, QStringList &journal)
        : QWidget(parent)
        , m_title(new QLabel(this))
        , m_like(new QPushButton(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_title);
        layout->addWidget(m_like);
        setFixedHeight(90);
        connect(m_like, &QPushButton::clicked, this,
                [this, &journal] { journal << QStringLiteral("liked ") + m_id; });
    }
    // Cards are reused for other rows, so each bind has to replace the id and both texts together;
    // a leftover id would make the button act on the earlier row.
    void bind(const TestItem &item)
    {
        m_id = item.id;
        m_title->setText(item.title);
        m_like->setText(QStringLiteral("赞 ") + item.id);
    }

private:
    QLabel *m_title;
    QPushButton *m_like;
    QString m_id;
};

// Picks how Stage builds its list: with `widgets` it also gets a header with a button, with
// `painted` it has item and status rows alone.
enum class Rows { widgets, painted };

// One list in a page of its own: its items "条目 a1".. (more pages held back),
// and the journal of what was pressed or opened.
class Stage
{
public:
    // The first page is served before the list exists, and the second is held so that a request
    // for it stays pending: a test can then count the request or see the loading row without new
    // items arriving.
    Stage(Rows rows, int count)
    {
        test::applyAppTheme();
        pages.serve(first, testPage("a", count, c1));
        pages.hold(c1);
        if (rows == Rows::widgets)
            makeWidgetList();
        else
            makePaintedList();
        list->setClock(&clock);
        list->onItemActivated(
            [this](const TestItem &item) { journal << QStringLiteral("opened ") + item.id; });
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(list);
        page.resize(390, 600);
        page.show();
        settle();
    }

    // Drains events so that pending work reaches the list, forces the layout now instead of
    // waiting for it, then drains again for whatever the layout posted. Call it after scrolling
    // and before reading the tree.
    void settle()
    {
        test::drainEvents();
        list->doItemsLayout();
        test::drainEvents();
    }

    QAccessibleInterface *tree() const { return QAccessible::queryAccessibleInterface(list); }

    // The names of the list's children, top to bottom.
    QStringList rowNames() const
    {
        // Asks the tree anew on each call, so the names are those of the rows in view at that
        // moment; a list kept from before a scroll is out of date.
        QStringList names;
        for (int i = 0; i < tree()->childCount(); ++i)
            names << tree()->child(i)->text(QAccessible::Name);
        return names;
    }

    // The order of these members matters. `page` owns the list and is destroyed before `clock` and
    // `pages`, which the list was given, so neither goes away under it.
    test::ScriptedPages pages;
    VirtualClock clock;
    QWidget page;
    OrvatPagedList<TestItem> *list = nullptr;
    QStringList journal;

private:
    void makeWidgetList()
    {
        list = new OrvatPagedList<TestItem>(
            pages.state(),
            OrvatWidgetRows<TestItem, TestCard>{
                .create = [this](QWidget *parent) { return new TestCard(parent, journal); },
                .bind = [](TestCard &card, const TestItem &item) { card.bind(item); },
                .text = [](const TestItem &item) { return item.title; },
            },
            &page);
        auto *header = new QWidget;
        // The name under which the header's row is found in the tree; the label inside has a
        // different text, so the two cannot be mistaken for each other.
        header->setAccessibleName(QStringLiteral("本周精选"));
        auto *headerLayout = new QVBoxLayout(header);
        headerLayout->addWidget(new QLabel(QStringLiteral("精选推荐")));
        auto *refresh = new QPushButton(QStringLiteral("换一批"));
        QObject::connect(refresh, &QPushButton::clicked,
                         [this] { journal << QStringLiteral("header 换一批"); });
        headerLayout->addWidget(refresh);
        header->setFixedHeight(100);
        list->setHeaderWidget(header);
    }

    void makePaintedList()
    {
        // Nothing drawn by `paint` can be read back by assistive technology, so the row's name has
        // to come from `text`. The fixed height of 60 keeps five rows within the 600-pixel page.
        list = new OrvatPagedList<TestItem>(
            pages.state(),
            OrvatPaintedRows<TestItem>{
                .height = [](const TestItem &, int) { return 60; },
                .paint = [](QPainter &painter, const QRect &rect, const TestItem &item,
                            const PagedRowState &) { painter.drawText(rect, item.title); },
                .text = [](const TestItem &item) { return item.title; },
            },
            &page);
    }
};

struct Step
{
    Role role;
    QString name;
};

// A path from the list down to a control, and what pressing it does.
struct PressCase
{
    const char *what;
    // Order counts: each search starts at the node found last, so a button is looked for inside
    // its own row and not across the whole list.
    std::vector<Step> path; // each found under the one before
    QStringList journal;    // what the press did
    bool pagesOn = false;   // the press asked for the next page
};

// The journal is compared as a whole, so pressing the button in a2 must give "liked a2" and no
// "opened a2" beside it: a control's press does not also open its row.
const PressCase widgetRowCases[] = {
    {"a button inside a row", {{Role::ListItem, "条目 a2"}, {Role::Button, "赞 a2"}}, {"liked a2"}},
    {"the row itself, as a click on it", {{Role::ListItem, "条目 a3"}}, {"opened a3"}},
    {"a button inside the header",
     {{Role::ListItem, "本周精选"}, {Role::Button, "换一批"}},
     {"header 换一批"}},
};

// The load-more row is a direct child of the list with the role of a button. It writes nothing to
// the journal; its effect shows as a fetch of the next page.
const PressCase paintedRowCases[] = {
    {"a painted row", {{Role::ListItem, "条目 a4"}}, {"opened a4"}},
    {"the load-more row", {{Role::Button, "加载更多"}}, {}, true},
};

// Walks the case's path from the list down, checks each node leads back up
// to the list, presses the last one and compares what it did.
void pressAlong(Rows rows, const PressCase &c)
{
    SCOPED_TRACE(c.what);
    // Five items keep everything within the 600-pixel page: 100 for the header and 5 * 90 for the
    // cards make 550. Rows out of view would not be found in the tree.
    Stage stage(rows, 5);
    QAccessibleInterface *list = stage.tree();
    QAccessibleInterface *node = list;
    for (const Step &step : c.path) {
        node = test::findAccessible(node, step.role, step.name);
        // A failed ASSERT leaves this function only, so the caller's loop still runs the remaining
        // cases.
        ASSERT_NE(node, nullptr) << step.name.toStdString() << " in\n"
                                 << test::describeAccessible(list).toStdString();
        EXPECT_TRUE(test::hasAccessibleAncestor(node, list)) << "its parents lead to the list";
    }
    ASSERT_TRUE(test::doAccessibleAction(node)) << "it offers the press";
    test::drainEvents();
    EXPECT_EQ(stage.journal, c.journal);
    // Counts requests made, not pages received: `c1` is held, so a press on load-more gives 1
    // although no item arrives. For the other cases the 0 shows that nothing else asked for the
    // page.
    EXPECT_EQ(stage.pages.fetches(c1), c.pagesOn ? 1 : 0);
}

TEST(PagedListAccessible, AWidgetRowsControlsAreFoundNamedAndPressable)
{
    for (const PressCase &c : widgetRowCases)
        pressAlong(Rows::widgets, c);
}

TEST(PagedListAccessible, PaintedAndStatusRowsReadTheirTextAndPressAsAClickDoes)
{
    for (const PressCase &c : paintedRowCases)
        pressAlong(Rows::painted, c);
}

TEST(PagedListAccessible, OnlyTheRowsInViewAreInTheTree)
{
    // Forty cards of 90 pixels need 3600, six times the page's height. Item a20 has 19 cards above
    // it, at least 1710 pixels, so it starts well out of view.
    Stage stage(Rows::widgets, 40);
    OrvatPagedList<TestItem> *list = stage.list;
    EXPECT_EQ(stage.rowNames().first(), QStringLiteral("本周精选"));
    EXPECT_TRUE(stage.rowNames().contains(QStringLiteral("条目 a1")));
    EXPECT_FALSE(stage.rowNames().contains(QStringLiteral("条目 a20")));
    // Queries the widget that the header was placed in, not the header itself. The interface is
    // kept and its state read again after scrolling, which shows that `offscreen` is worked out on
    // each call.
    QAccessibleInterface *header =
        QAccessible::queryAccessibleInterface(list->headerWidget()->parentWidget());
    EXPECT_FALSE(header->state().offscreen);

    // A page down through the list's own action, then on to the end.
    const int top = list->verticalScrollBar()->value();
    ASSERT_TRUE(
        test::doAccessibleAction(stage.tree(), QAccessibleActionInterface::scrollDownAction()));
    EXPECT_GT(list->verticalScrollBar()->value(), top);
    // Jumps to the end without the row-by-row steps a user would make; settle() then brings the
    // rows and the tree in line with the new position.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    stage.settle();
    const QStringList names = stage.rowNames();
    EXPECT_FALSE(names.contains(QStringLiteral("条目 a1"))) << names.join(',').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("本周精选")));
    EXPECT_TRUE(names.contains(QStringLiteral("条目 a40")));
    // Near the end the next page loads: the spinner's row says so.
    EXPECT_EQ(names.last(), QStringLiteral("正在加载"));
    EXPECT_EQ(stage.tree()->child(stage.tree()->childCount() - 1)->role(), Role::ProgressBar);
    // The header stays over its row, out of view: it says so.
    EXPECT_TRUE(header->state().offscreen);

    // A pooled widget now shows another row: it reads as that row, and its
    // button acts on it.
    QAccessibleInterface *row = test::findAccessible(stage.tree(), Role::ListItem, "条目 a39");
    ASSERT_NE(row, nullptr);
    // The index reported for a row must agree with the order in which children are listed; `names`
    // is still valid because nothing has scrolled since it was read.
    EXPECT_EQ(stage.tree()->indexOfChild(row), names.indexOf(QStringLiteral("条目 a39")));
    ASSERT_TRUE(test::doAccessibleAction(test::findAccessible(row, Role::Button, "赞 a39")));
    EXPECT_EQ(stage.journal, QStringList{"liked a39"});
}

TEST(PagedListAccessible, ItemsOfAListNobodyListensToOfferNoPress)
{
    test::applyAppTheme();
    test::ScriptedPages pages;
    pages.serve(first, testPage("a", 3));
    QWidget page;
    // No onItemActivated() here, unlike in Stage: without a listener the rows must be readable but
    // must not offer a press.
    auto *list = new OrvatPagedList<TestItem>(
        pages.state(),
        OrvatPaintedRows<TestItem>{.height = [](const TestItem &, int) { return 60; },
                                   .paint = {},
                                   .text = [](const TestItem &item) { return item.title; }},
        &page);
    list->resize(390, 400);
    page.resize(390, 400);
    page.show();
    test::drainEvents();
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(list);
    QAccessibleInterface *row = test::findAccessible(tree, Role::ListItem, "条目 a1");
    ASSERT_NE(row, nullptr) << test::describeAccessible(tree).toStdString();
    EXPECT_FALSE(test::offersAction(row, QAccessibleActionInterface::pressAction()));
    // The only page was served without a further cursor, so the list ends in a line of plain text
    // where Stage's lists have a load-more button or a spinner.
    EXPECT_NE(test::findAccessible(tree, Role::StaticText, "没有更多了"), nullptr);
}

// A marked list of painted rows: each row reads its accessible text (else its
// display text), its check, whether it is in view, and presses as Enter does.
TEST(PaintedListAccessible, RowsReadTheirTextAndCheckAndPressAsEnterDoes)
{
    test::applyAppTheme();
    QStandardItemModel model;
    // An empty `spoken` or a missing `check` leaves the role unset instead of storing an empty
    // value, so the cases cover both the fallback to the display text and rows with no check at
    // all.
    const auto add = [&](const QString &display, const QString &spoken,
                         std::optional<Qt::CheckState> check, bool enabled) {
        auto *item = new QStandardItem(display);
        if (!spoken.isEmpty())
            item->setData(spoken, Qt::AccessibleTextRole);
        if (check)
            item->setData(*check, Qt::CheckStateRole);
        item->setEnabled(enabled);
        model.appendRow(item);
    };
    add(QStringLiteral("小枫"), QStringLiteral("小枫，2 条未读"), std::nullopt, true);
    add(QStringLiteral("阿青"), {}, Qt::Checked, true);
    add(QStringLiteral("小周"), {}, Qt::Unchecked, true);
    add(QStringLiteral("已停用"), {}, std::nullopt, false);
    // Filler that makes the list longer than the 200-pixel view. It follows four named rows, so "行
    // 39" is model row 43.
    for (int i = 0; i < 40; ++i)
        add(QStringLiteral("行 %1").arg(i), {}, std::nullopt, true);
    QListView view;
    markPaintedListAccessible(&view);
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    test::drainEvents();
    QSignalSpy activated(&view, &QAbstractItemView::activated);

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), Role::List);
    // Unlike the paged list, a marked list exposes each model row as a child, in view or not, and
    // tells the two apart by the `offscreen` state.
    EXPECT_EQ(list->childCount(), model.rowCount());
    struct Case
    {
        int row;
        QString name;
        // `checkable` follows from whether the row has a check value, `checked` from what the
        // value is: row 2 is checkable but unchecked, row 0 is neither.
        bool checkable, checked, pressable, offscreen;
    };
    const Case cases[] = {
        {0, QStringLiteral("小枫，2 条未读"), false, false, true, false},
        {1, QStringLiteral("阿青"), true, true, true, false},
        {2, QStringLiteral("小周"), true, false, true, false},
        {3, QStringLiteral("已停用"), false, false, false, false},
        {43, QStringLiteral("行 39"), false, false, true, true},
    };
    for (const Case &c : cases) {
        QAccessibleInterface *row = list->child(c.row);
        ASSERT_NE(row, nullptr) << c.row;
        EXPECT_EQ(row->role(), Role::ListItem) << c.row;
        EXPECT_EQ(row->text(QAccessible::Name), c.name) << c.row;
        EXPECT_EQ(bool(row->state().checkable), c.checkable) << c.row;
        EXPECT_EQ(bool(row->state().checked), c.checked) << c.row;
        EXPECT_EQ(bool(row->state().offscreen), c.offscreen) << c.row;
        EXPECT_EQ(test::offersAction(row, QAccessibleActionInterface::pressAction()), c.pressable)
            << c.row;
        EXPECT_EQ(list->indexOfChild(row), c.row);
    }

    ASSERT_TRUE(test::doAccessibleAction(list->child(2)));
    // An ASSERT because the next line reads the first recorded signal, which must exist.
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(0).toModelIndex().row(), 2) << "the pressed row, made current";
    EXPECT_EQ(view.currentIndex().row(), 2);
    EXPECT_FALSE(test::doAccessibleAction(list->child(3))) << "a disabled row offers no press";
    // Still the one signal from row 2: the refused press on the disabled row activated nothing.
    EXPECT_EQ(activated.size(), 1);

    // Changes the model after the tree has been read, so a check state stored with the child would
    // show up as stale.
    model.item(2)->setCheckState(Qt::Checked);
    EXPECT_TRUE(list->child(2)->state().checked) << "the check read anew";
}

} // namespace
} // namespace orvat
