#pragma once

#include "paged_list_snapshot.h"

#include <QString>
#include <vector>

namespace orvat {

// Whether a paged list tells the user that loading failed (the refresh banner
// and the first-page retry); hidden, a failed first page shows nothing.
enum class PagedListFailures { Shown, Hidden };

// The rows of a paged list, top to bottom.
enum class PagedRowKind {
    TopInset,
    Header,          // the screen's header widget
    RefreshFailed,   // "刷新失败，点击重试": refreshes
    FirstLoading,    // spinner while the first page loads and nothing is shown
    FirstLoadFailed, // "加载失败，点击重试": refreshes
    Empty,           // the empty text
    Item,
    LoadingMore,    // spinner while the last page loads
    LoadMoreFailed, // "加载更多失败，点击重试": loads the last page again
    LoadMore,       // "加载更多": loads the next page
    EndOfList,      // "没有更多了"
    Footer,         // the screen's footer widget
    BottomInset,
};

struct PagedRow
{
    PagedRowKind kind;
    PagedListEntry entry; // Item rows only

    // The same row (an item row keeps its identity when its value changes).
    bool sameRowAs(const PagedRow &other) const
    {
        return kind == other.kind && entry.key == other.entry.key;
    }
};

struct PagedRowOptions
{
    PagedListFailures failures = PagedListFailures::Shown;
    bool header = false;
    bool footer = false;
    bool topInset = false;
    bool bottomInset = false;
    // "没有更多了" under the last item; off where the screen ends the list itself.
    bool endOfList = true;
};

// The rows of a paged list in three sections: the status rows above the items,
// the items, and the status rows below them.
struct PagedRowSections
{
    std::vector<PagedRow> above;
    PagedListEntries items;
    std::vector<PagedRow> below;
};

// The rows for `snapshot`; the items are the snapshot's, storage and all.
PagedRowSections pagedRowSections(const PagedListSnapshot &snapshot,
                                  const PagedRowOptions &options);

// The same rows in one list, top to bottom.
std::vector<PagedRow> pagedListRows(const PagedListSnapshot &snapshot,
                                    const PagedRowOptions &options);

// The fixed text of a status row; empty for the others.
QString pagedRowText(PagedRowKind kind);

// Rows a click or Enter acts on.
bool isPagedRowActionable(PagedRowKind kind);

} // namespace orvat
