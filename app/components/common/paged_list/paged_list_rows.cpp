#include "paged_list_rows.h"

namespace orvat {

PagedRowParts pagedRowParts(const PagedListSnapshot &s, const PagedRowOptions &options)
{
    PagedRowParts parts;
    parts.items = s.items;
    std::vector<PagedRow> *rows = &parts.above;
    const auto add = [&rows](PagedRowKind kind) { rows->push_back({kind, {}}); };
    const bool showFailures = options.failures == PagedListFailures::Shown;
    const bool nothingShown = s.items.empty();

    if (options.topInset)
        add(PagedRowKind::TopInset);
    if (options.header)
        add(PagedRowKind::Header);
    if (showFailures && (s.refreshFailed || (s.firstPageFailed && !nothingShown)))
        add(PagedRowKind::RefreshFailed);

    if (s.firstPageLoading && nothingShown)
        add(PagedRowKind::FirstLoading);
    else if (s.firstPageFailed && nothingShown) {
        if (showFailures)
            add(PagedRowKind::FirstLoadFailed);
    } else if (nothingShown)
        add(PagedRowKind::Empty);

    rows = &parts.below;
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
    return parts;
}

std::vector<PagedRow> pagedListRows(const PagedListSnapshot &s, const PagedRowOptions &options)
{
    const PagedRowParts parts = pagedRowParts(s, options);
    std::vector<PagedRow> rows;
    rows.reserve(parts.above.size() + parts.items.size() + parts.below.size());
    rows.insert(rows.end(), parts.above.begin(), parts.above.end());
    for (const PagedListEntry &entry : parts.items)
        rows.push_back({PagedRowKind::Item, entry});
    rows.insert(rows.end(), parts.below.begin(), parts.below.end());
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
