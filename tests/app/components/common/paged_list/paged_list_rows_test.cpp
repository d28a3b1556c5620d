/*
 * Checks how pagedListRows turns a snapshot of the paging state and a set of options into the
 * ordered kinds of rows a list shows. Each test describes a state as a Shape, snapshotOf expands
 * it into a PagedListSnapshot, and kindsOf strips the resulting rows down to their kinds for
 * comparison. No widgets, event loop or page fetches take part. The later tests pass options that
 * hide failures, add framing rows or drop the end row.
 */
#include "app/components/common/paged_list/paged_list_rows.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

using K = PagedRowKind;

// A snapshot in words: what the first and last page are doing, how many items
// are shown and how many cursors are live.
struct Shape
{
    // The defaults describe one loaded, empty page with nothing further to fetch, so a case names
    // only the fields that differ.
    int items = 0;
    bool firstLoading = false;
    bool firstFailed = false;
    bool lastLoading = false;
    bool lastFailed = false;
    bool hasMore = false;
    // Counts the first page too: 1 means that no later page has been asked for, 2 that the last
    // page is the second one.
    int cursors = 1;
    bool refreshing = false;
    bool refreshFailed = false;
};

PagedListSnapshot snapshotOf(const Shape &s)
{
    // Each item points at an int in this static array, which outlives the returned snapshot. A
    // shape may therefore ask for at most 8 items.
    static const int items[8] = {};
    PagedListSnapshot snapshot;
    for (int i = 0; i < s.items; ++i)
        snapshot.items.push_back({QString::number(i), &items[i]});
    snapshot.firstPageLoading = s.firstLoading;
    snapshot.firstPageFailed = s.firstFailed;
    snapshot.lastPageLoading = s.lastLoading;
    snapshot.lastPageFailed = s.lastFailed;
    snapshot.hasMore = s.hasMore;
    snapshot.liveCursors = s.cursors;
    snapshot.refreshing = s.refreshing;
    snapshot.refreshFailed = s.refreshFailed;
    return snapshot;
}

std::vector<K> kindsOf(const std::vector<PagedRow> &rows)
{
    std::vector<K> kinds;
    for (const PagedRow &row : rows)
        kinds.push_back(row.kind);
    return kinds;
}

TEST(PagedListRows, FollowTheStateOfThePages)
{
    struct Case
    {
        const char *name;
        Shape shape;
        std::vector<K> rows;
    };
    // With one cursor the first page is also the last, so the cases where it loads or fails set
    // both the first and the last flag. With two cursors the last flag speaks of the second page
    // alone.
    const Case cases[] = {
        {"first page loading", {.firstLoading = true, .lastLoading = true}, {K::FirstLoading}},
        {"first page failed", {.firstFailed = true, .lastFailed = true}, {K::FirstLoadFailed}},
        {"empty first page, no next cursor", {}, {K::Empty}},
        {"empty first page with a next cursor", {.hasMore = true}, {K::Empty, K::LoadMore}},
        {"one page, the end", {.items = 2}, {K::Item, K::Item, K::EndOfList}},
        {"more to load", {.items = 1, .hasMore = true}, {K::Item, K::LoadMore}},
        {"second page loading",
         {.items = 1, .lastLoading = true, .cursors = 2},
         {K::Item, K::LoadingMore}},
        {"second page failed",
         {.items = 1, .lastFailed = true, .cursors = 2},
         {K::Item, K::LoadMoreFailed}},
        {"refreshing: no end row",
         {.items = 2, .firstLoading = true, .lastLoading = true, .refreshing = true},
         {K::Item, K::Item}},
        {"refresh failed: the banner above the kept rows",
         {.items = 1, .firstFailed = true, .lastFailed = true, .refreshFailed = true},
         {K::RefreshFailed, K::Item, K::EndOfList}},
        {"first page failed while rows are shown (someone else reloaded it)",
         {.items = 1, .firstFailed = true, .lastFailed = true},
         {K::RefreshFailed, K::Item, K::EndOfList}},
        {"refresh of an empty list",
         {.firstLoading = true, .lastLoading = true, .refreshing = true},
         {K::FirstLoading}},
        {"a failed second page of an empty first page",
         {.lastFailed = true, .cursors = 2},
         {K::Empty, K::LoadMoreFailed}},
    };
    for (const Case &c : cases) {
        // Puts the case's name into a failure message, since all cases share the one assertion
        // below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kindsOf(pagedListRows(snapshotOf(c.shape), {})), c.rows);
    }
}

TEST(PagedListRows, HiddenFailuresShowNeitherBannerNorFirstPageRetry)
{
    const PagedRowOptions hidden{.failures = PagedListFailures::Hidden};
    // Hiding failures leaves no row at all for a failed first load, not even the Empty row.
    EXPECT_EQ(kindsOf(pagedListRows(snapshotOf({.firstFailed = true, .lastFailed = true}), hidden)),
              std::vector<K>{});
    EXPECT_EQ(kindsOf(pagedListRows(
                  snapshotOf({.items = 1, .firstFailed = true, .refreshFailed = true}), hidden)),
              (std::vector<K>{K::Item, K::EndOfList}));
    // A failed later page still offers its retry.
    EXPECT_EQ(
        kindsOf(pagedListRows(snapshotOf({.items = 1, .lastFailed = true, .cursors = 2}), hidden)),
        (std::vector<K>{K::Item, K::LoadMoreFailed}));
}

TEST(PagedListRows, HeaderFooterAndInsetsFrameTheRows)
{
    const PagedRowOptions all{
        .header = true, .footer = true, .topInset = true, .bottomInset = true};
    // Here refreshFailed alone brings the banner, without firstFailed, and it lands between the
    // header and the first item.
    EXPECT_EQ(kindsOf(pagedListRows(snapshotOf({.items = 1, .refreshFailed = true}), all)),
              (std::vector<K>{K::TopInset, K::Header, K::RefreshFailed, K::Item, K::EndOfList,
                              K::Footer, K::BottomInset}));
}

TEST(PagedListRows, AScreenThatEndsTheListItselfHidesOnlyTheEndRow)
{
    // The footer is on to show that it closes up behind the last item once the end row is gone.
    const PagedRowOptions noEnd{.footer = true, .endOfList = false};
    EXPECT_EQ(kindsOf(pagedListRows(snapshotOf({.items = 2}), noEnd)),
              (std::vector<K>{K::Item, K::Item, K::Footer}));
    // Paging rows stay: only the end of the list is the screen's own.
    EXPECT_EQ(kindsOf(pagedListRows(snapshotOf({.items = 1, .lastLoading = true, .cursors = 2}),
                                    noEnd)),
              (std::vector<K>{K::Item, K::LoadingMore, K::Footer}));
}

} // namespace
} // namespace orvat
