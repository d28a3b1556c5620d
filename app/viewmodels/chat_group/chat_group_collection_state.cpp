#include "chat_group_collection_state.h"

#include <QSet>

namespace orvat {

namespace {

bool namesMore(const CursorPage<ChatGroupSummary> &page)
{
    return page.hasMore && page.nextCursor && !page.nextCursor->trimmed().isEmpty();
}

QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

ChatGroupCollectionState::ChatGroupCollectionState(ChatGroupCollectionSources sources,
                                                   QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
{}

QList<ChatGroupSummary> ChatGroupCollectionState::deduplicated(const QList<ChatGroupSummary> &items)
{
    QList<ChatGroupSummary> kept;
    QSet<qint64> seen;
    for (const ChatGroupSummary &group : items) {
        if (seen.contains(group.id))
            continue;
        seen.insert(group.id);
        kept.append(group);
    }
    return kept;
}

QList<ChatGroupSummary> ChatGroupCollectionState::visibleItems() const
{
    if (!m_filter)
        return m_items;
    QList<ChatGroupSummary> shown;
    for (const ChatGroupSummary &group : m_items) {
        if (m_filter(group))
            shown.append(group);
    }
    return shown;
}

bool ChatGroupCollectionState::hasNoMatch() const
{
    return !m_items.isEmpty() && visibleItems().isEmpty();
}

void ChatGroupCollectionState::setFilter(std::function<bool(const ChatGroupSummary &)> filter)
{
    m_filter = std::move(filter);
}

void ChatGroupCollectionState::remove(qint64 groupId)
{
    const auto removed =
        m_items.removeIf([groupId](const ChatGroupSummary &group) { return group.id == groupId; });
    if (removed > 0)
        emit changed();
}

void ChatGroupCollectionState::takePage(const ChatGroupCollectionSources::Page &page)
{
    m_items = deduplicated(page.items);
    m_nextCursor = page.nextCursor;
    m_hasMore = namesMore(page);
}

QCoro::Task<> ChatGroupCollectionState::reload(ChatGroupReloadOptions options)
{
    return runReload(QPointer<ChatGroupCollectionState>(this), m_sources, options);
}

QCoro::Task<> ChatGroupCollectionState::reloadForNewToken(bool background)
{
    m_backgroundInput = background;
    if (m_refreshing || m_loading) {
        m_queuedReload = true;
        return nothing();
    }
    ChatGroupReloadOptions options;
    options.background = background;
    options.preserveContent = true;
    return reload(options);
}

QCoro::Task<> ChatGroupCollectionState::runReload(QPointer<ChatGroupCollectionState> self,
                                                  ChatGroupCollectionSources sources,
                                                  ChatGroupReloadOptions options)
{
    if (!self || self->m_refreshing || (self->m_loading && !options.restoreSaved))
        co_return;
    const bool keepContent = options.preserveContent && !self->m_loading;
    self->m_background = options.background;
    const quint64 generation = ++self->m_generation;
    if (keepContent)
        self->m_refreshing = true;
    else
        self->m_loading = true;
    self->m_error = nullptr;
    self->m_loadingMore = false;
    emit self->changed();

    if (options.restoreSaved && sources.readSaved) {
        std::optional<QList<ChatGroupSummary>> saved;
        try {
            saved = co_await sources.readSaved();
        } catch (...) {
        }
        if (!self || !self->isCurrent(generation))
            co_return;
        if (saved) {
            self->m_items = deduplicated(*saved);
            self->m_loading = false;
            self->m_refreshing = true;
            self->m_background = sources.savedPageIsBackground && sources.savedPageIsBackground();
            emit self->changed();
        }
    }

    std::optional<ChatGroupCollectionSources::Page> page;
    try {
        page = co_await sources.load(std::nullopt);
    } catch (...) {
        if (self && self->isCurrent(generation))
            self->m_error = std::current_exception();
    }
    if (!self || !self->isCurrent(generation))
        co_return;
    if (page) {
        self->takePage(*page);
        emit self->changed();
        if (sources.save) {
            try {
                co_await sources.save(page->items);
            } catch (...) {
            }
            if (!self || !self->isCurrent(generation))
                co_return;
        }
    }
    self->m_loading = false;
    self->m_refreshing = false;
    emit self->changed();
    if (self->m_queuedReload) {
        self->m_queuedReload = false;
        ChatGroupReloadOptions again;
        again.preserveContent = true;
        again.background = self->m_backgroundInput;
        co_await runReload(self, sources, again);
    }
}

QCoro::Task<> ChatGroupCollectionState::loadMore()
{
    return runLoadMore(QPointer<ChatGroupCollectionState>(this), m_sources);
}

QCoro::Task<> ChatGroupCollectionState::runLoadMore(QPointer<ChatGroupCollectionState> self,
                                                    ChatGroupCollectionSources sources)
{
    if (!self || self->m_loading || self->m_refreshing || self->m_loadingMore || !self->m_hasMore ||
        !self->m_nextCursor)
        co_return;
    const quint64 generation = self->m_generation;
    const QString cursor = *self->m_nextCursor;
    self->m_loadingMore = true;
    emit self->changed();

    bool failed = false;
    try {
        const ChatGroupCollectionSources::Page page = co_await sources.load(cursor);
        if (self && self->isCurrent(generation)) {
            QSet<qint64> known;
            for (const ChatGroupSummary &group : std::as_const(self->m_items))
                known.insert(group.id);
            for (const ChatGroupSummary &group : page.items) {
                if (known.contains(group.id))
                    continue;
                known.insert(group.id);
                self->m_items.append(group);
            }
            self->m_nextCursor = page.nextCursor;
            // A service that names the same cursor again would page forever.
            self->m_hasMore = namesMore(page) && page.nextCursor->trimmed() != cursor.trimmed();
        }
    } catch (...) {
        failed = true;
    }
    if (!self || !self->isCurrent(generation))
        co_return;
    self->m_loadingMore = false;
    emit self->changed();
    if (failed)
        emit self->loadMoreFailed();
}

} // namespace orvat
