// The paged list as assistive technology reads it: only through QAccessible,
// from the list's interface down, by role and name.
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "framework/async/virtual_clock.h"
#include "scripted_pages.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/accessible_tree.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using test::TestItem;
using test::testPage;

const PageCursor first = std::nullopt;
const PageCursor c1 = QStringLiteral("c1");
using Role = QAccessible::Role;

// A card as screens make them: its title as a label and a button of its own
// whose press is written into the journal.
class TestCard : public QWidget
{
public:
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

enum class Rows { widgets, painted };

// One list in a page of its own: its items "条目 a1".. (more pages held back),
// and the journal of what was pressed or opened.
class Stage
{
public:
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
        QStringList names;
        for (int i = 0; i < tree()->childCount(); ++i)
            names << tree()->child(i)->text(QAccessible::Name);
        return names;
    }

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
    std::vector<Step> path; // each found under the one before
    QStringList journal;    // what the press did
    bool pagesOn = false;   // the press asked for the next page
};

const PressCase widgetRowCases[] = {
    {"a button inside a row", {{Role::ListItem, "条目 a2"}, {Role::Button, "赞 a2"}}, {"liked a2"}},
    {"the row itself, as a click on it", {{Role::ListItem, "条目 a3"}}, {"opened a3"}},
    {"a button inside the header",
     {{Role::ListItem, "本周精选"}, {Role::Button, "换一批"}},
     {"header 换一批"}},
};

const PressCase paintedRowCases[] = {
    {"a painted row", {{Role::ListItem, "条目 a4"}}, {"opened a4"}},
    {"the load-more row", {{Role::Button, "加载更多"}}, {}, true},
};

// Walks the case's path from the list down, checks each node leads back up
// to the list, presses the last one and compares what it did.
void pressAlong(Rows rows, const PressCase &c)
{
    SCOPED_TRACE(c.what);
    Stage stage(rows, 5);
    QAccessibleInterface *list = stage.tree();
    QAccessibleInterface *node = list;
    for (const Step &step : c.path) {
        node = test::findAccessible(node, step.role, step.name);
        ASSERT_NE(node, nullptr) << step.name.toStdString() << " in\n"
                                 << test::describeAccessible(list).toStdString();
        EXPECT_TRUE(test::hasAccessibleAncestor(node, list)) << "its parents lead to the list";
    }
    ASSERT_TRUE(test::doAccessibleAction(node)) << "it offers the press";
    test::drainEvents();
    EXPECT_EQ(stage.journal, c.journal);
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
    Stage stage(Rows::widgets, 40);
    OrvatPagedList<TestItem> *list = stage.list;
    EXPECT_EQ(stage.rowNames().first(), QStringLiteral("本周精选"));
    EXPECT_TRUE(stage.rowNames().contains(QStringLiteral("条目 a1")));
    EXPECT_FALSE(stage.rowNames().contains(QStringLiteral("条目 a20")));
    QAccessibleInterface *header =
        QAccessible::queryAccessibleInterface(list->headerWidget()->parentWidget());
    EXPECT_FALSE(header->state().offscreen);

    // A page down through the list's own action, then on to the end.
    const int top = list->verticalScrollBar()->value();
    ASSERT_TRUE(
        test::doAccessibleAction(stage.tree(), QAccessibleActionInterface::scrollDownAction()));
    EXPECT_GT(list->verticalScrollBar()->value(), top);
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
    EXPECT_NE(test::findAccessible(tree, Role::StaticText, "没有更多了"), nullptr);
}

} // namespace
} // namespace orvat
