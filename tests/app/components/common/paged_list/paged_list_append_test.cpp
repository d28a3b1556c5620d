// A page appended to a long list flows through the row source, the list state,
// the model and the view as an append, each step taking the rows it shares
// with the last one unread. These tests hold that shortcut to what comparing
// every row gives, and check that what only looks like an append (a row
// changed, a key repeated, a row gone) still comes out right.
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/orvat_paged_list_model.h"
#include "app/components/common/paged_list/row_list_source.h"
#include "shown_entries.h"
#include "tests/support/run_task.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace orvat {
namespace {

using K = PagedRowKind;

// `key` says which row it is, and equality covers the text as well. A row with the same key and
// another text is therefore the same row with new content.
struct Row
{
    QString key;
    QString text;

    bool operator==(const Row &) const = default;
};

// The text follows from the key, so two rows made from one key are equal. Lists built separately
// by rowsOf() differ only where a test changes them.
Row row(const QString &key)
{
    return {key, QStringLiteral("text of ") + key};
}

std::vector<Row> rowsOf(int from, int to)
{
    std::vector<Row> rows;
    for (int i = from; i < to; ++i)
        rows.push_back(row(QStringLiteral("r%1").arg(i)));
    return rows;
}

// The left side is taken by value and extended, so the operands of the test tables stay as they
// were.
std::vector<Row> operator+(std::vector<Row> a, const std::vector<Row> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

QStringList keysOf(int from, int to)
{
    QStringList keys;
    for (int i = from; i < to; ++i)
        keys.append(QStringLiteral("r%1").arg(i));
    return keys;
}

const std::vector<Row> more = {row(QStringLiteral("more"))};

// What QAbstractItemModelTester finds wrong with a model while this lives.
class ModelTesterComplaints
{
public:
    // Qt's message handler is a plain function pointer and carries no object, so the target and
    // the previous handler are static. Only one instance may be alive at a time: a second would
    // take this class's own handler for the previous one.
    ModelTesterComplaints()
    {
        s_lines = &lines;
        s_previous = qInstallMessageHandler(&ModelTesterComplaints::handle);
    }
    ~ModelTesterComplaints()
    {
        // Puts the old handler back first, so that no message is directed here once `lines` is
        // about to go.
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
    }

    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Takes only the model tester's category; other messages go on to the handler that was in
        // place before, so unrelated warnings neither fail a test nor get lost.
        if (s_lines && context.category && qstrcmp(context.category, "qt.modeltest") == 0)
            s_lines->append(message);
        else if (s_previous)
            s_previous(type, context, message);
    }

    static inline QStringList *s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

// What a model tells its views, in order, while this lives.
class ModelLog
{
public:
    explicit ModelLog(QAbstractItemModel &model)
    {
        // Both ends are inclusive, as in Qt's signals: 20 rows inserted from row 101 read "insert
        // 101-120". The handlers below capture this lambda by value, since the local is gone once
        // the constructor returns.
        const auto range = [this](const char *what, int first, int last) {
            lines.append(QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last));
        };
        m_connections = {
            QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                             [range](const QModelIndex &, int a, int b) { range("remove", a, b); }),
            QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                             [range](const QModelIndex &, int a, int b) { range("insert", a, b); }),
            QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                             [range](const QModelIndex &a, const QModelIndex &b) {
                                 range("change", a.row(), b.row());
                             }),
            QObject::connect(&model, &QAbstractItemModel::modelReset, &model,
                             [this] { lines.append(QStringLiteral("reset")); }),
        };
    }
    // The model outlives the log and its handlers write to `lines` through `this`, so the
    // connections have to be cut here.
    ~ModelLog()
    {
        for (const QMetaObject::Connection &connection : m_connections)
            QObject::disconnect(connection);
    }
    // The handlers point at this very object. A copy would record nothing and, when destroyed,
    // would cut the original's connections.
    ModelLog(const ModelLog &) = delete;
    ModelLog &operator=(const ModelLog &) = delete;

    QStringList lines;

private:
    std::vector<QMetaObject::Connection> m_connections;
};

// The same entries in storage of their own, which a model can only compare.
PagedListEntries freshCopy(const PagedListEntries &entries)
{
    // Only the storage is new: each copied entry still names the same key and item object. The
    // model finds the entries equal when it compares them but cannot tell so from shared chunks.
    PagedListEntries copy;
    for (const PagedListEntry &entry : entries)
        copy.push_back(entry);
    return copy;
}

QStringList describe(const std::vector<PagedRow> &rows)
{
    // The item's address is part of the text, so two descriptions match only if the rows show the
    // very same objects, not merely equal ones.
    QStringList out;
    for (const PagedRow &r : rows)
        out.append(QStringLiteral("%1:%2:%3")
                       .arg(int(r.kind))
                       .arg(r.entry.key)
                       .arg(quintptr(r.entry.item)));
    return out;
}

class PagedListAppendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The state takes over ownership, so the plain pointer is taken before the move and stays
        // usable for as long as `state` lives.
        auto owned = std::make_unique<RowListSource<Row>>();
        source = owned.get();
        state = std::make_shared<OrvatPagedListState>(std::move(owned));
        options.header = true;
        options.footer = true;
        test::drainEvents();
    }

    // Shows the state's rows in the model that follows the rows as they come
    // and, in fresh storage, in the one that can only compare them.
    void show()
    {
        // Both models get rows from one snapshot. `following` receives the state's own entries,
        // whose storage it can recognise from last time; `comparing` has its items replaced by a
        // fresh copy and must find out by comparing.
        const PagedListSnapshot &snapshot = state->snapshot();
        following.setRows(pagedRowSections(snapshot, options), snapshot.keepAlive);
        PagedRowSections sections = pagedRowSections(snapshot, options);
        sections.items = freshCopy(sections.items);
        comparing.setRows(std::move(sections), snapshot.keepAlive);
    }

    std::map<QString, const void *> objects() const { return test::shownObjects(*state); }
    QStringList keys() const { return test::shownKeys(*state); }

    // Runs after each test of the fixture while the tester is still attached, so a complaint
    // raised at any step of the test fails it.
    void TearDown() override { EXPECT_EQ(complaints.lines, QStringList()); }

    // Declared before `followingTester`, so the handler is in place when the tester starts
    // checking and is removed only after the tester is gone.
    ModelTesterComplaints complaints;
    RowListSource<Row> *source = nullptr;
    std::shared_ptr<OrvatPagedListState> state;
    PagedRowOptions options;
    OrvatPagedListModel following;
    OrvatPagedListModel comparing;
    // Warning mode makes the tester log what it finds, which is how its findings reach
    // `complaints`. It must come after `following`, whose address it takes.
    QAbstractItemModelTester followingTester{
        &following, QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(PagedListAppendTest, TheRowsAfterAnUpdateAreThoseOfAFullComparison)
{
    std::vector<Row> changed = rowsOf(0, 100);
    // Changes the text but not the key, so r50 must get a new object and a change signal at row
    // 51, with no removal or insertion.
    changed[50].text = QStringLiteral("changed");
    std::vector<Row> removed = rowsOf(0, 100);
    removed.erase(removed.begin() + 50);
    std::vector<Row> swapped = rowsOf(0, 100);
    std::swap(swapped[10], swapped[90]);

    // Row numbers: the header is row 0, so item i is row i + 1.
    const struct
    {
        const char *name;
        std::vector<Row> before;
        std::vector<Row> after;
        std::size_t unchanged; // what the caller vouches for
        // Filled in where the shown keys are not those of `after`: the page repeating r5 has 103
        // rows, the second r5 is dropped, and 102 keys remain. Only r100 and r101 are new, at rows
        // 101 and 102.
        QStringList shown;     // empty: the keys of `after`
        // Keys that were shown before and must still get another object; keys not shown before
        // need no mention.
        std::set<QString> newObjects;
        QStringList signalsSent; // empty: only as the comparing model's
    } cases[] = {
        {"a page appended", rowsOf(0, 100), rowsOf(0, 120), 100, {}, {}, {"insert 101-120"}},
        {"a page appended before a trailing row",
         rowsOf(0, 100) + more,
         rowsOf(0, 120) + more,
         100,
         {},
         {},
         {"insert 101-120"}},
        {"a page appended, not vouched for",
         rowsOf(0, 100),
         rowsOf(0, 120),
         0,
         {},
         {},
         {"insert 101-120"}},
        {"a row changed in the middle", rowsOf(0, 100), changed, 0, {}, {"r50"}, {"change 51-51"}},
        {"a new page repeating a shown key",
         rowsOf(0, 100),
         rowsOf(0, 101) + std::vector<Row>{row("r5")} + rowsOf(101, 102),
         100,
         keysOf(0, 102),
         {},
         {"insert 101-102"}},
        {"a row removed", rowsOf(0, 100), removed, 0, {}, {}, {"remove 51-51"}},
        {"two rows swapped", rowsOf(0, 100), swapped, 0, {}, {}, {}},
        {"everything replaced", rowsOf(0, 100), rowsOf(200, 220), 0, {}, {}, {}},
        {"the list emptied", rowsOf(0, 100), {}, 0, {}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the list and both models, so no object or row from the previous case can pass
        // for one kept by this one.
        source->setRows({});
        show();
        source->setRows(c.before);
        show();
        const auto before = objects();

        // The logs start once the `before` rows are in place, so they hold only the signals of the
        // update under test.
        ModelLog followingLog(following);
        ModelLog comparingLog(comparing);
        source->setRows(c.after, c.unchanged);
        show();

        QStringList expectedKeys = c.shown;
        if (expectedKeys.isEmpty())
            for (const Row &r : c.after)
                expectedKeys.append(r.key);
        EXPECT_EQ(keys(), expectedKeys);
        for (const auto &[key, object] : objects()) {
            // What should be new: a listed key or one not shown before. The next check holds this
            // against the addresses, so in the changed-row case r50 must have moved while r49 must
            // still be the same object, even with nothing vouched for.
            const bool isNew = c.newObjects.contains(key) || !before.contains(key);
            EXPECT_EQ(isNew, !before.contains(key) || before.at(key) != object) << qPrintable(key);
            EXPECT_EQ(static_cast<const Row *>(object)->key, key);
        }
        // The reference: rows worked out from the snapshot alone, with no regard to what a model
        // showed before.
        const std::vector<PagedRow> full = pagedListRows(state->snapshot(), options);
        EXPECT_EQ(describe(following.rows()), describe(full));
        EXPECT_EQ(describe(comparing.rows()), describe(full));
        // The shortcut may save work but not alter what views are told, so both models must send
        // the same signals in the same order.
        EXPECT_EQ(followingLog.lines, comparingLog.lines);
        if (!c.signalsSent.isEmpty()) {
            EXPECT_EQ(followingLog.lines, c.signalsSent);
        }
        EXPECT_EQ(following.rowOf(K::Footer), int(full.size()) - 1);
        // Items start right after the header, at row 1; a kind with no row gives -1, as after the
        // list is emptied.
        EXPECT_EQ(following.rowOf(K::Item), c.after.empty() ? -1 : 1);
    }
}

TEST_F(PagedListAppendTest, AnAppendedPageSharesTheEntriesBeforeIt)
{
    constexpr std::size_t chunk = PagedListEntries::chunkSize;
    const struct
    {
        const char *name;
        std::vector<Row> before;
        std::vector<Row> after;
        // Counts entries at the same address, while `sharedPrefix` counts equal ones. With a
        // trailing row only whole chunks stay: for chunks of 64, 1000 / 64 * 64 is 960, yet all
        // 1000 leading entries are still equal.
        std::size_t sameObjects; // leading entries that are the very ones of the page before
        std::size_t sharedPrefix;
    } cases[] = {
        {"onto the end", rowsOf(0, 1000), rowsOf(0, 1020), 1000, 1000},
        // The chunk holding the trailing row goes its own way; the whole ones before it stay.
        {"before a trailing row", rowsOf(0, 1000) + more, rowsOf(0, 1020) + more,
         1000 / chunk * chunk, 1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        source->setRows({});
        source->setRows(c.before);
        // A copy, because the next setRows() replaces the snapshot; the addresses compared below
        // need the old entries to stay alive.
        const PagedListEntries before = state->snapshot().items;
        source->setRows(c.after, 1000);
        const PagedListEntries &after = state->snapshot().items;
        ASSERT_EQ(after.size(), c.after.size());
        EXPECT_EQ(&after[c.sameObjects - 1], &before[c.sameObjects - 1]);
        // In the first case the 1000 shared entries are all there were, so index 1000 would be
        // past the end of `before`.
        if (c.sameObjects < before.size()) {
            EXPECT_NE(&after[c.sameObjects], &before[c.sameObjects]);
        }
        EXPECT_EQ(after.sharedPrefix(before), c.sharedPrefix);
    }
}

// Widget rows of a fixed height; every bind of the hidden measuring widget is
// a measure.
class MeasuredRow : public QLabel
{
public:
    explicit MeasuredRow(QWidget *parent)
        : QLabel(parent)
    {
        setFixedHeight(40);
    }
};

TEST(PagedListViewAppendTest, AnAppendedPageIsOneInsertionAndTheRowsBeforeItKeepTheirMeasures)
{
    auto owned = std::make_unique<RowListSource<Row>>();
    RowListSource<Row> *source = owned.get();
    auto state = std::make_shared<OrvatPagedListState>(std::move(owned));
    // Measurements by row key. A row widget that was only just created is hidden too, but nobody
    // has called hide() on it, so bind also tests the explicit show/hide flag. Declared before
    // `page`, so it outlives the list whose bind writes to it.
    std::map<QString, int> measures;
    QWidget page;
    auto *list = new OrvatPagedList<Row>(
        state,
        OrvatWidgetRows<Row, MeasuredRow>{
            .create = [](QWidget *parent) { return new MeasuredRow(parent); },
            .bind =
                [&measures](MeasuredRow &widget, const Row &r) {
                    // The list hides the widget it measures with; row widgets show.
                    if (widget.isHidden() && widget.testAttribute(Qt::WA_WState_ExplicitShowHide))
                        ++measures[r.key];
                    widget.setText(r.text);
                },
        },
        &page);
    // With no header and no end-of-list row, item i is row i here, not i + 1 as in the fixture
    // above.
    list->setEndOfListShown(false);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    page.resize(390, 400);
    page.show();
    source->setRows(rowsOf(0, 200) + more);
    test::drainEvents();
    list->doItemsLayout();
    test::drainEvents();
    // At 40 pixels a row, r150 lies 6000 pixels down in a 400-pixel page, so the list measures
    // rows out of view too. Without this check the later comparison could hold for a row never
    // measured.
    ASSERT_GE(measures[QStringLiteral("r150")], 1);
    const std::map<QString, int> measuredBefore = measures;

    ModelTesterComplaints complaints;
    QAbstractItemModelTester tester(list->pagedModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    ModelLog log(*list->pagedModel());
    int itemsChanged = 0;
    QObject::connect(list, &OrvatPagedListView::itemsChanged, [&itemsChanged] { ++itemsChanged; });
    // Vouches for the first 200 rows only: "more" was at index 200 and moves to 220 behind the new
    // page.
    source->setRows(rowsOf(0, 220) + more, 200);
    test::drainEvents();
    list->doItemsLayout();
    test::drainEvents();

    // One insertion ahead of "more", which is neither removed nor put in again.
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("insert 200-219")});
    EXPECT_EQ(itemsChanged, 1);
    EXPECT_EQ(list->items().size(), 221);
    EXPECT_EQ(list->itemAt(220)->key, QStringLiteral("more"));
    EXPECT_EQ(describe(list->pagedModel()->rows()),
              describe(pagedListRows(state->snapshot(), PagedRowOptions{.endOfList = false})));
    // The first row, one far out of view and the one that moved: none may be measured again,
    // although "more" went from row 200 to 220.
    for (const QString &key :
         {QStringLiteral("r0"), QStringLiteral("r150"), QStringLiteral("more")})
        EXPECT_EQ(measures[key], measuredBefore.at(key)) << qPrintable(key);
    // New rows do get measured, and just once, although the layout ran explicitly and events were
    // drained twice.
    EXPECT_EQ(measures[QStringLiteral("r210")], 1);
    EXPECT_EQ(complaints.lines, QStringList());
}

} // namespace
} // namespace orvat
