/*
 * Serves a list as one page of rows that setRows() hands over whole. A row equal to the one shown
 * before under its key keeps its object, so its address survives the update. A null cursor means
 * this page; for others page() returns empty data and the remaining calls do nothing.
 */
#include "discover_row_source.h"

namespace orvat {

namespace {

// The rows are always settled: the view model, not this source, loads them.
QCoro::Task<> settledNow()
{
    co_return;
}

} // namespace

DiscoverRowSource::DiscoverRowSource()
{
    setRows({});
}

DiscoverRowSource::~DiscoverRowSource() = default;

void DiscoverRowSource::setRows(std::vector<DiscoverRow> rows)
{
    auto held = std::make_shared<std::vector<std::shared_ptr<const DiscoverRow>>>();
    held->reserve(rows.size());
    QHash<QString, std::shared_ptr<const DiscoverRow>> shown;
    shown.reserve(qsizetype(rows.size()));
    PagedListPage page;
    page.entries.reserve(rows.size());
    for (DiscoverRow &row : rows) {
        std::shared_ptr<const DiscoverRow> kept = m_shown.value(row.key);
        if (!kept || !(*kept == row))
            kept = std::make_shared<const DiscoverRow>(std::move(row));
        // The key is read from kept, because row may just have been moved from.
        page.entries.push_back({kept->key, kept.get()});
        shown.insert(kept->key, kept);
        held->push_back(std::move(kept));
    }
    // The entries hold raw pointers, so the page carries their owners along; a page still held
    // elsewhere keeps its rows alive after the next setRows().
    page.storage = held;
    m_shown = std::move(shown);
    m_page = AsyncValue<PagedListPage>::data(std::move(page));
    // Told last, so a follower that calls page() at once gets the new rows.
    if (m_changed)
        m_changed();
}

void DiscoverRowSource::follow(const PageCursor &cursor, std::function<void()> changed)
{
    if (!cursor)
        m_changed = std::move(changed);
}

void DiscoverRowSource::unfollow(const PageCursor &cursor)
{
    if (!cursor)
        m_changed = nullptr;
}

AsyncValue<PagedListPage> DiscoverRowSource::page(const PageCursor &cursor) const
{
    return cursor ? AsyncValue<PagedListPage>::data({}) : m_page;
}

void DiscoverRowSource::reload(const PageCursor &cursor)
{
    if (!cursor && m_onReload)
        m_onReload();
}

QCoro::Task<> DiscoverRowSource::settled(const PageCursor &)
{
    return settledNow();
}

} // namespace orvat
