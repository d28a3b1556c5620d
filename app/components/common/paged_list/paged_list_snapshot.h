#pragma once

#include "paged_list_page.h"

namespace orvat {

// What a paged list has to show at one moment.
struct PagedListSnapshot
{
    // The merged items of the live pages (first occurrence of a key wins), or
    // the last settled ones while a refresh runs or the first page failed.
    PagedListEntries items;
    std::vector<std::shared_ptr<const void>> keepAlive; // the pages `items` live in

    bool firstPageLoading = true;
    bool firstPageFailed = false;
    bool lastPageLoading = true;
    bool lastPageFailed = false;
    bool hasMore = false; // the last page names a cursor not listed yet
    int liveCursors = 1;
    bool refreshing = false;
    bool refreshFailed = false;
};

} // namespace orvat
