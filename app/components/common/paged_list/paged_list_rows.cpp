/*
 * Turns a snapshot of the paging state into rows: status rows above, the items, status rows below.
 * Nothing is kept between calls. pagedRowSections makes the choices and pagedListRows lays its
 * three parts end to end, so the two agree on order.
 */
#include "paged_list_rows.h"

namespace orvat {

PagedRowSections pagedRowSections(const PagedListSnapshot &s, const PagedRowOptions &options)
{
    PagedRowSections sections;
    sections.items = s.items;
    std::vector<PagedRow> *rows = &sections.above;
    // Captures the pointer by reference, so pointing it at the lower section redirects the later
    // adds.
    const auto add = [&rows](PagedRowKind kind) { rows->push_back({kind, {}}); };
    const bool showFailures = options.failures == PagedListFailures::Shown;
    const bool nothingShown = s.items.empty();

    if (options.topInset)
        add(PagedRowKind::TopInset);
    if (options.header)
        add(PagedRowKind::Header);
    // A failed first page with items still on show counts as a failed refresh: the items stay
    // under the retry row.
    if (showFailures && (s.refreshFailed || (s.firstPageFailed && !nothingShown)))
        add(PagedRowKind::RefreshFailed);

    if (s.firstPageLoading && nothingShown)
        add(PagedRowKind::FirstLoading);
    else if (s.firstPageFailed && nothingShown) {
        // With failures hidden no row is added here, not even Empty, so a failed load does not
        // pass for an empty list.
        if (showFailures)
            add(PagedRowKind::FirstLoadFailed);
    } else if (nothingShown)
        add(PagedRowKind::Empty);

    rows = &sections.below;
    // A refresh suppresses the paging row. An empty list gets one only with more to load or
    // several live cursors: with hasMore set, an empty first page shows Empty, then LoadMore; with
    // neither, Empty stands without EndOfList.
    if (!s.refreshing && (!nothingShown || s.hasMore || s.liveCursors > 1)) {
        if (s.lastPageLoading)
            add(PagedRowKind::LoadingMore);
        else if (s.lastPageFailed && s.liveCursors > 1)
            add(PagedRowKind::LoadMoreFailed);
        else if (s.hasMore)
            add(PagedRowKind::LoadMore);
        else if (options.endOfList)
            add(PagedRowKind::EndOfList);
    }

    if (options.footer)
        add(PagedRowKind::Footer);
    if (options.bottomInset)
        add(PagedRowKind::BottomInset);
    return sections;
}

std::vector<PagedRow> pagedListRows(const PagedListSnapshot &s, const PagedRowOptions &options)
{
    const PagedRowSections sections = pagedRowSections(s, options);
    std::vector<PagedRow> rows;
    rows.reserve(sections.above.size() + sections.items.size() + sections.below.size());
    rows.insert(rows.end(), sections.above.begin(), sections.above.end());
    for (const PagedListEntry &entry : sections.items)
        rows.push_back({PagedRowKind::Item, entry});
    rows.insert(rows.end(), sections.below.begin(), sections.below.end());
    return rows;
}

QString pagedRowText(PagedRowKind kind)
{
    switch (kind) {
    case PagedRowKind::RefreshFailed:
        return QStringLiteral("刷新失败，点击重试");
    case PagedRowKind::FirstLoadFailed:
        return QStringLiteral("加载失败，点击重试");
    case PagedRowKind::LoadMoreFailed:
        return QStringLiteral("加载更多失败，点击重试");
    case PagedRowKind::LoadMore:
        return QStringLiteral("加载更多");
    case PagedRowKind::EndOfList:
        return QStringLiteral("没有更多了");
    default:
        return {};
    }
}

// Not the same set as the rows with a text: EndOfList has one but does not act, while Item acts
// and has none.
bool isPagedRowActionable(PagedRowKind kind)
{
    switch (kind) {
    case PagedRowKind::RefreshFailed:
    case PagedRowKind::FirstLoadFailed:
    case PagedRowKind::Item:
    case PagedRowKind::LoadMoreFailed:
    case PagedRowKind::LoadMore:
        return true;
    default:
        return false;
    }
}

} // namespace orvat
