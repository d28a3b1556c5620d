#pragma once

#include "app/models/chat_group/chat_group_summary.h"
#include "app/models/feed/cursor_page.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Where a group list gets its pages and keeps its first page between runs.
struct ChatGroupCollectionSources
{
    using Page = CursorPage<ChatGroupSummary>;

    // The page after `cursor` (none: the first). Failures reach the list.
    std::function<QCoro::Task<Page>(std::optional<QString> cursor)> load;
    // A saved first page, or nothing; optional.
    std::function<QCoro::Task<std::optional<QList<ChatGroupSummary>>>()> readSaved;
    // Keeps a freshly loaded first page; optional, its failure is ignored.
    std::function<QCoro::Task<>(QList<ChatGroupSummary>)> save;
    // Whether a reload that showed a saved page runs quietly.
    std::function<bool()> savedPageIsBackground;
};

struct ChatGroupReloadOptions
{
    bool background = false;
    bool preserveContent = false;
    bool restoreSaved = false;
};

// One list of groups, paged by cursor: loading, the saved first page shown
// before the network answers, paging, a search filter over what is loaded.
// Every reload takes a new generation; a step of an older one, or of a list
// that is gone, changes nothing. Only one reload runs at a time: another is
// ignored, or, when asked for by a new reload token, queued behind it.
class ChatGroupCollectionState : public QObject
{
    Q_OBJECT
public:
    explicit ChatGroupCollectionState(ChatGroupCollectionSources sources,
                                      QObject *parent = nullptr);

    QCoro::Task<> reload(ChatGroupReloadOptions options);
    QCoro::Task<> loadMore();
    // A new reload token: a reload that keeps the content, or one queued
    // behind the reload that runs.
    QCoro::Task<> reloadForNewToken(bool background);
    // Drops every loaded group with that id.
    void remove(qint64 groupId);
    // Shown are the loaded groups the filter lets through (all without one).
    // Emits nothing: the caller shows the list again.
    void setFilter(std::function<bool(const ChatGroupSummary &)> filter);

    const QList<ChatGroupSummary> &items() const { return m_items; }
    QList<ChatGroupSummary> visibleItems() const;
    // Groups are loaded and the filter hides every one.
    bool hasNoMatch() const;
    bool isLoading() const { return m_loading; }
    bool isRefreshing() const { return m_refreshing; }
    bool isBackground() const { return m_background; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    bool hasError() const { return m_error != nullptr; }
    std::exception_ptr error() const { return m_error; }
    const std::optional<QString> &nextCursor() const { return m_nextCursor; }
    // Shows the foreground refresh mark.
    bool showsRefreshProgress() const { return m_refreshing && !m_background; }

    // Keeps the first group of each id, in order.
    static QList<ChatGroupSummary> deduplicated(const QList<ChatGroupSummary> &items);

signals:
    void changed();
    // A next page failed; the screen says so.
    void loadMoreFailed();

private:
    static QCoro::Task<> runReload(QPointer<ChatGroupCollectionState> self,
                                   ChatGroupCollectionSources sources,
                                   ChatGroupReloadOptions options);
    static QCoro::Task<> runLoadMore(QPointer<ChatGroupCollectionState> self,
                                     ChatGroupCollectionSources sources);
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    void takePage(const ChatGroupCollectionSources::Page &page);

    ChatGroupCollectionSources m_sources;
    std::function<bool(const ChatGroupSummary &)> m_filter;
    QList<ChatGroupSummary> m_items;
    std::optional<QString> m_nextCursor;
    bool m_hasMore = false;
    bool m_loading = true;
    bool m_refreshing = false;
    bool m_background = false;
    bool m_backgroundInput = false;
    bool m_loadingMore = false;
    std::exception_ptr m_error;
    quint64 m_generation = 0;
    bool m_queuedReload = false;
};

} // namespace orvat
