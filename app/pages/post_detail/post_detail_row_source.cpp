/*
 * Turns a list of rows into one page that is already loaded, and signals the follower each time
 * the rows are replaced. The page's entries are bare pointers, so its storage holds a shared
 * pointer to each row and keeps them valid for as long as a copy of that storage lives.
 */
#include "post_detail_row_source.h"

namespace orvat {

namespace {

// The rows are always settled: the thread, not this source, loads them.
QCoro::Task<> settledNow()
{
    co_return;
}

} // namespace

PostDetailRowSource::PostDetailRowSource()
{
    setRows({});
}

PostDetailRowSource::~PostDetailRowSource() = default;

void PostDetailRowSource::setRows(std::vector<PostDetailRow> rows)
{
    auto held = std::make_shared<std::vector<std::shared_ptr<const PostDetailRow>>>();
    held->reserve(rows.size());
    QHash<QString, std::shared_ptr<const PostDetailRow>> shown;
    shown.reserve(qsizetype(rows.size()));
    PagedListPage page;
    page.entries.reserve(rows.size());
    for (PostDetailRow &row : rows) {
        std::shared_ptr<const PostDetailRow> kept = m_shown.value(row.key);
        // The key is read from `kept` below because `row` may be moved from here.
        if (!kept || !(*kept == row))
            kept = std::make_shared<const PostDetailRow>(std::move(row));
        page.entries.push_back({kept->key, kept.get()});
        shown.insert(kept->key, kept);
        held->push_back(std::move(kept));
    }
    page.storage = held;
    m_shown = std::move(shown);
    m_page = AsyncValue<PagedListPage>::data(std::move(page));
    // Signalled last, so a follower that calls page() at once gets the new rows.
    if (m_changed)
        m_changed();
}

void PostDetailRowSource::follow(const PageCursor &cursor, std::function<void()> changed)
{
    if (!cursor)
        m_changed = std::move(changed);
}

void PostDetailRowSource::unfollow(const PageCursor &cursor)
{
    if (!cursor)
        m_changed = nullptr;
}

AsyncValue<PagedListPage> PostDetailRowSource::page(const PageCursor &cursor) const
{
    // Any real cursor gets an empty, loaded page.
    return cursor ? AsyncValue<PagedListPage>::data({}) : m_page;
}

void PostDetailRowSource::reload(const PageCursor &cursor)
{
    if (!cursor && m_onReload)
        m_onReload();
}

QCoro::Task<> PostDetailRowSource::settled(const PageCursor &)
{
    return settledNow();
}

} // namespace orvat
