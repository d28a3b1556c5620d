/*
 * Checks how a list source built from plain rows carries row objects over from one setRows() to
 * the next, and how repeated keys are left out. The fixture hands the source to an
 * OrvatPagedListState and keeps a raw pointer to it, so a test sets rows on the source and reads
 * the result through the state's snapshot. Object identity is checked by comparing the addresses
 * in the entries. A second, hand-written source covers keys repeated across pages.
 */
#include "app/components/common/paged_list/orvat_paged_list_state.h"
#include "app/components/common/paged_list/row_list_source.h"
#include "shown_entries.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

// Compared by value over both fields, so a row with the same key but another text is a changed
// row.
struct Row
{
    QString key;
    QString text;

    bool operator==(const Row &) const = default;
};

// The text follows from the key, so two calls with the same key give equal rows. Tests rely on
// this to pass an unchanged row as a fresh copy.
std::vector<Row> rowsOf(std::initializer_list<const char *> keys)
{
    std::vector<Row> rows;
    for (const char *key : keys)
        rows.push_back({QString::fromUtf8(key), QStringLiteral("text of ") + key});
    return rows;
}

class RowListSourceTest : public ::testing::Test
{
protected:
    // Owned by state, so it is valid only while state lives.
    RowListSource<Row> *source = nullptr;
    std::shared_ptr<OrvatPagedListState> state;

    void SetUp() override
    {
        auto owned = std::make_unique<RowListSource<Row>>();
        // Taken before the move below, which leaves owned empty.
        source = owned.get();
        state = std::make_shared<OrvatPagedListState>(std::move(owned));
        test::drainEvents();
    }

    // The rows shown, by key, with the object each is read from.
    std::map<QString, const void *> shown() const { return test::shownObjects(*state); }
    QStringList keys() const { return test::shownKeys(*state); }
};

TEST_F(RowListSourceTest, UnchangedRowsKeepTheirObjectsWhereverTheyMove)
{
    source->setRows(rowsOf({"a", "b", "more"}));
    // Holds addresses only, which later checks compare but never read through.
    const auto before = shown();

    // A page appended before the paging row, and "b" changed.
    std::vector<Row> rows = rowsOf({"a", "b", "c", "d", "more"});
    rows[1].text = QStringLiteral("changed");
    source->setRows(rows);
    const auto after = shown();

    EXPECT_EQ(keys(), QStringList({"a", "b", "c", "d", "more"}));
    EXPECT_EQ(after.at("a"), before.at("a"));
    EXPECT_EQ(after.at("more"), before.at("more"));
    EXPECT_NE(after.at("b"), before.at("b"));
    EXPECT_EQ(static_cast<const Row *>(after.at("b"))->text, QStringLiteral("changed"));

    // Rows removed and others reordered.
    source->setRows(rowsOf({"d", "a", "more"}));
    EXPECT_EQ(keys(), QStringList({"d", "a", "more"}));
    // Compared with after and not before, because "d" first appeared in the second list.
    EXPECT_EQ(shown().at("d"), after.at("d"));
    EXPECT_EQ(shown().at("a"), after.at("a"));
}

TEST_F(RowListSourceTest, RowsTheCallerVouchesForKeepTheirObjects)
{
    source->setRows(rowsOf({"a", "b", "more"}));
    const auto before = shown();
    // The 2 vouches for the first two rows, "a" and "b". "more" lies beyond it and moves from
    // index 2 to 3, yet has to keep its object too.
    source->setRows(rowsOf({"a", "b", "c", "more"}), 2);
    EXPECT_EQ(keys(), QStringList({"a", "b", "c", "more"}));
    EXPECT_EQ(shown().at("a"), before.at("a"));
    EXPECT_EQ(shown().at("b"), before.at("b"));
    EXPECT_EQ(shown().at("more"), before.at("more"));
}

TEST_F(RowListSourceTest, RowsThatShareAKeyShowOnceAtTheFirst)
{
    const struct
    {
        const char *name;
        std::vector<Row> rows;
        QStringList shown;
    } cases[] = {
        {"within new rows", rowsOf({"a", "b", "a", "c", "b"}), {"a", "b", "c"}},
        {"a new row repeating a kept one", rowsOf({"a", "b", "c", "x", "a"}), {"a", "b", "c", "x"}},
        {"after everything moved", rowsOf({"x", "c", "x", "a"}), {"x", "c", "a"}},
    };
    // The cases run on one source in this order, so each starts from the rows of the one before.
    // The second keeps "a", "b" and "c" from the first, then meets "a" again as a new row.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        source->setRows(c.rows);
        EXPECT_EQ(keys(), c.shown);
        for (const PagedListEntry &entry : state->snapshot().items)
            EXPECT_EQ(static_cast<const Row *>(entry.item)->key, entry.key);
    }
}

// A source of two pages whose first says its keys differ.
class TwoPages final : public PagedListSource
{
public:
    // "z" ends the first page and starts the second: indices 0 to 2 are x, y, z and indices 3 and
    // 4 are z, w. Neither page repeats a key within itself.
    TwoPages()
    {
        for (const char *key : {"x", "y", "z", "z", "w"})
            m_items.push_back(QString::fromUtf8(key));
    }

    // The callback can be ignored because the pages never change and are loaded from the start.
    void follow(const PageCursor &, std::function<void()>) override {}
    void unfollow(const PageCursor &) override {}
    AsyncValue<PagedListPage> page(const PageCursor &cursor) const override
    {
        PagedListPage page;
        const std::size_t from = cursor ? 3 : 0;
        const std::size_t to = cursor ? 5 : 3;
        // Entries point into m_items, which is filled in the constructor and not touched again, so
        // the addresses stay valid as long as the source.
        for (std::size_t i = from; i < to; ++i)
            page.entries.push_back({m_items[i], &m_items[i]});
        // True for the first page and false for the second, so the state must still know the first
        // page's keys when it checks the second.
        page.keysUnique = !cursor;
        if (!cursor)
            page.nextCursor = QStringLiteral("c1");
        return AsyncValue<PagedListPage>::data(std::move(page));
    }
    void reload(const PageCursor &) override {}
    QCoro::Task<> settled(const PageCursor &) override { return settledNow(); }
    const std::type_info &itemType() const override { return typeid(QString); }

private:
    static QCoro::Task<> settledNow() { co_return; }

    std::vector<QString> m_items;
};

TEST(PagedListUniqueKeysTest, APageAfterAFirstWithUniqueKeysStillLeavesOutItsKeys)
{
    OrvatPagedListState state(std::make_unique<TwoPages>());
    test::drainEvents();
    state.loadMore();
    test::drainEvents();
    // The second "z" is left out, although the page that first showed it had said its keys were
    // unique.
    EXPECT_EQ(test::shownKeys(state), QStringList({"x", "y", "z", "w"}));
}

} // namespace
} // namespace orvat
