/*
 * Presents rows the screen loads itself as a single settled page. publish() stores the page and
 * then notifies the follower, which can read the new state through page(). Only the empty cursor
 * has a callback, rows or a reload.
 */
#include "row_list_source.h"

namespace orvat {

namespace {

// The rows are always settled: the screen, not this source, loads them.
QCoro::Task<> settledNow()
{
    co_return;
}

} // namespace

void RowListSourceBase::publish(PagedListPage page)
{
    m_page = AsyncValue<PagedListPage>::data(std::move(page));
    if (m_changed)
        m_changed();
}

void RowListSourceBase::follow(const PageCursor &cursor, std::function<void()> changed)
{
    if (!cursor)
        m_changed = std::move(changed);
}

void RowListSourceBase::unfollow(const PageCursor &cursor)
{
    if (!cursor)
        m_changed = nullptr;
}

AsyncValue<PagedListPage> RowListSourceBase::page(const PageCursor &cursor) const
{
    // Another cursor reads as an empty, finished page, not as one still loading.
    return cursor ? AsyncValue<PagedListPage>::data({}) : m_page;
}

void RowListSourceBase::reload(const PageCursor &cursor)
{
    if (!cursor && m_onReload)
        m_onReload();
}

QCoro::Task<> RowListSourceBase::settled(const PageCursor &)
{
    return settledNow();
}

} // namespace orvat
