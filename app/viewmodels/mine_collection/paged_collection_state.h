#pragma once

#include "app/models/feed/cursor_page.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

// The signals of every PagedCollectionState, whatever its item type.
class PagedCollectionSignals : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
    // A next page failed; the screen says so.
    void loadMoreFailed();
};

// Where a collection gets its pages and keeps its first page between runs.
template <typename Item> struct PagedCollectionSources
{
    using Page = CursorPage<Item>;

    // The page after `cursor` (none: the first). Failures reach the list.
    std::function<QCoro::Task<Page>(std::optional<QString> cursor)> load;
    // The identity that keeps an item from showing twice.
    std::function<QString(const Item &)> key;
    // A saved first page, or nothing; optional.
    std::function<QCoro::Task<std::optional<QList<Item>>>()> readSaved;
    // Keeps a freshly loaded first page; optional, its failure is ignored.
    std::function<QCoro::Task<>(QList<Item>)> save;
    // Whether a reload that showed a saved page goes on quietly: the display
    // cache is active for the signed-in account.
    std::function<bool()> savedPageIsBackground;
};

struct PagedCollectionReload
{
    bool background = false;
    bool preserveContent = false;
    bool restoreSaved = false;
};

// Whether a failed next page stops paging until the user retries (the posts
// tabs) or only says so.
enum class PagedCollectionPaging { Flowing, StopsOnFailure };

namespace pagedcollection {

template <typename Item> bool namesMore(const CursorPage<Item> &page)
{
    return page.hasMore && page.nextCursor && !page.nextCursor->trimmed().isEmpty();
}

inline QCoro::Task<> nothing()
{
    co_return;
}

} // namespace pagedcollection

// One cursor-paged list of a collection: the first load (the saved page shown
// before the network answers), paging, reloads that keep what is shown, a
// filter over what is loaded, and removal in place. Every reload takes a new
// generation; a step of an older one, or of a list that is gone, changes
// nothing. Only one reload runs at a time: another is ignored, or, when asked
// for by a new reload token, queued behind it. The keys of the loaded items
// are kept with them, so a page appended costs its own length.
template <typename Item> class PagedCollectionState : public PagedCollectionSignals
{
public:
    using Sources = PagedCollectionSources<Item>;
    using Page = CursorPage<Item>;
    using Held = std::shared_ptr<const Item>;

    explicit PagedCollectionState(Sources sources,
                                  PagedCollectionPaging paging = PagedCollectionPaging::Flowing,
                                  QObject *parent = nullptr)
        : PagedCollectionSignals(parent)
        , m_sources(std::move(sources))
        , m_paging(paging)
    {}

    QCoro::Task<> reload(PagedCollectionReload options)
    {
        return runReload(QPointer<PagedCollectionState>(this), m_sources, options);
    }

    QCoro::Task<> loadMore()
    {
        return runLoadMore(QPointer<PagedCollectionState>(this), m_sources);
    }

    // A new reload token: a reload that keeps the content, or one queued
    // behind the reload that runs.
    QCoro::Task<> reloadForNewToken(bool background)
    {
        m_backgroundInput = background;
        if (m_refreshing || m_loading) {
            m_queuedReload = true;
            return pagedcollection::nothing();
        }
        PagedCollectionReload options;
        options.background = background;
        options.preserveContent = true;
        return reload(options);
    }

    // Drops every loaded item with that key.
    void remove(const QString &key)
    {
        const auto removed =
            std::erase_if(m_items, [&](const Held &item) { return m_sources.key(*item) == key; });
        if (removed == 0)
            return;
        m_keys.remove(key);
        emit changed();
    }

    // Shown are the loaded items the filter lets through (all without one).
    // Emits nothing: the caller shows the list again.
    void setFilter(std::function<bool(const Item &)> filter) { m_filter = std::move(filter); }

    QList<Item> items() const
    {
        QList<Item> out;
        out.reserve(qsizetype(m_items.size()));
        for (const Held &item : m_items)
            out.append(*item);
        return out;
    }
    // The loaded items as held; an item keeps its object while it stays.
    const std::vector<Held> &heldItems() const { return m_items; }
    std::vector<Held> visibleItems() const
    {
        if (!m_filter)
            return m_items;
        std::vector<Held> shown;
        for (const Held &item : m_items) {
            if (m_filter(*item))
                shown.push_back(item);
        }
        return shown;
    }
    // Items are loaded and the filter hides every one.
    bool hasNoMatch() const { return !m_items.empty() && visibleItems().empty(); }
    QString keyOf(const Item &item) const { return m_sources.key(item); }

    bool isLoading() const { return m_loading; }
    bool isRefreshing() const { return m_refreshing; }
    bool isBackground() const { return m_background; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasLoadMoreFailed() const { return m_loadMoreFailed; }
    bool hasMore() const { return m_hasMore; }
    bool hasError() const { return m_error != nullptr; }
    std::exception_ptr error() const { return m_error; }
    const std::optional<QString> &nextCursor() const { return m_nextCursor; }
    quint64 generation() const { return m_generation; }
    bool stopsOnFailure() const { return m_paging == PagedCollectionPaging::StopsOnFailure; }
    // Shows the foreground refresh mark.
    bool showsRefreshProgress() const { return m_refreshing && !m_background; }
    // Paging starts this close to the end, unless a failed page stopped it.
    bool shouldLoadMore(int remaining) const
    {
        return !m_loadMoreFailed && std::max(0, remaining) < kLoadMoreDistance;
    }

    static constexpr int kLoadMoreDistance = 280;

private:
    // The first item of each key, in order.
    void replaceItems(const QList<Item> &items)
    {
        m_items.clear();
        m_keys.clear();
        appendNew(items);
    }

    void appendNew(const QList<Item> &items)
    {
        for (const Item &item : items) {
            QString key = m_sources.key(item);
            if (m_keys.contains(key))
                continue;
            m_keys.insert(std::move(key));
            m_items.push_back(std::make_shared<const Item>(item));
        }
    }

    bool isCurrent(quint64 generation) const { return generation == m_generation; }

    static QCoro::Task<> runReload(QPointer<PagedCollectionState> self, Sources sources,
                                   PagedCollectionReload options)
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
        self->m_loadMoreFailed = false;
        emit self->changed();

        if (options.restoreSaved && sources.readSaved) {
            std::optional<QList<Item>> saved;
            try {
                saved = co_await sources.readSaved();
            } catch (...) {
                // No saved copy: the list waits for the service's page instead.
            }
            if (!self || !self->isCurrent(generation))
                co_return;
            if (saved) {
                self->replaceItems(*saved);
                self->m_loading = false;
                self->m_refreshing = true;
                self->m_background =
                    sources.savedPageIsBackground && sources.savedPageIsBackground();
                emit self->changed();
            }
        }

        std::optional<Page> page;
        try {
            page = co_await sources.load(std::nullopt);
        } catch (...) {
            if (self && self->isCurrent(generation))
                self->m_error = std::current_exception();
        }
        if (!self || !self->isCurrent(generation))
            co_return;
        if (page) {
            self->replaceItems(page->items);
            self->m_nextCursor = page->nextCursor;
            self->m_hasMore = pagedcollection::namesMore(*page);
            emit self->changed();
            if (sources.save) {
                try {
                    co_await sources.save(page->items);
                } catch (...) {
                    // The saved copy only speeds the next open; the page is already shown.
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
            PagedCollectionReload again;
            again.preserveContent = true;
            again.background = self->m_backgroundInput;
            co_await runReload(self, sources, again);
        }
    }

    static QCoro::Task<> runLoadMore(QPointer<PagedCollectionState> self, Sources sources)
    {
        if (!self || self->m_loading || self->m_refreshing || self->m_loadingMore ||
            !self->m_hasMore || !self->m_nextCursor)
            co_return;
        const quint64 generation = self->m_generation;
        const QString cursor = *self->m_nextCursor;
        self->m_loadingMore = true;
        self->m_loadMoreFailed = false;
        emit self->changed();

        bool failed = false;
        try {
            const Page page = co_await sources.load(cursor);
            if (self && self->isCurrent(generation)) {
                self->appendNew(page.items);
                self->m_nextCursor = page.nextCursor;
                // A service that names the same cursor again would page forever.
                self->m_hasMore = pagedcollection::namesMore(page) &&
                                  page.nextCursor->trimmed() != cursor.trimmed();
            }
        } catch (...) {
            failed = true;
        }
        if (!self || !self->isCurrent(generation))
            co_return;
        self->m_loadingMore = false;
        if (failed && self->stopsOnFailure())
            self->m_loadMoreFailed = true;
        emit self->changed();
        if (failed)
            emit self->loadMoreFailed();
    }

    Sources m_sources;
    PagedCollectionPaging m_paging;
    std::function<bool(const Item &)> m_filter;
    std::vector<Held> m_items;
    QSet<QString> m_keys;
    std::optional<QString> m_nextCursor;
    bool m_hasMore = false;
    bool m_loading = true;
    bool m_refreshing = false;
    bool m_background = false;
    bool m_backgroundInput = false;
    bool m_loadingMore = false;
    bool m_loadMoreFailed = false;
    std::exception_ptr m_error;
    quint64 m_generation = 0;
    bool m_queuedReload = false;
};

} // namespace orvat
