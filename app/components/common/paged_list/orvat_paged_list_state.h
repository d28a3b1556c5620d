#pragma once

#include "framework/async/shared_task.h"
#include "paged_list_snapshot.h"
#include "paged_list_source.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

namespace orvat {

// The state of a cursor-paged list, apart from any view: which cursors are
// live, the merged items, refreshing and its failure. It starts with the first
// page; loadMore() appends the cursor the last page names; refresh() reloads
// the first page and then lets go of the later ones (they are fetched again as
// the user scrolls). A page that reloads while the list refreshes, or after
// its cursor was dropped, never reaches the rows.
//
// A screen owns it (or a provider holds it) through a shared_ptr; views show
// it. Everything runs on the UI thread; changed() follows every change.
class OrvatPagedListState : public QObject
{
    Q_OBJECT
public:
    explicit OrvatPagedListState(std::unique_ptr<PagedListSource> source,
                                 QObject *parent = nullptr);
    ~OrvatPagedListState() override;

    // Reloads from the first page; ends when done and never throws (a failure
    // shows as hasRefreshFailed()). A call while a refresh runs joins it.
    SharedTask<> refresh();
    // Appends the cursor the last page names, when it is settled, names a new
    // cursor, no refresh runs and no page was appended in this event-loop turn.
    void loadMore();
    // Loads the last page again, unless it is loading or a refresh runs.
    void retryLastPage();

    // Awaited after a refresh has reloaded the first page (a screen re-reads
    // what sits beside the list); its failure fails the refresh.
    void setOnRefresh(std::function<QCoro::Task<>()> onRefresh);

    const PagedListSnapshot &snapshot() const { return m_snapshot; }
    const QList<PageCursor> &cursors() const { return m_cursors; }
    bool isRefreshing() const { return m_refreshing; }
    bool hasRefreshFailed() const { return m_refreshFailed; }
    const std::type_info &itemType() const { return m_source->itemType(); }

signals:
    void changed();

private:
    struct RefreshGate;
    // The items merged from the pages with a value.
    struct Merge
    {
        std::vector<AsyncValue<PagedListPage>> pages;
        PagedListEntries items;
        QSet<QString> seen; // their keys, once a second page needs them
        bool seenBuilt = false;
    };
    static QCoro::Task<> waitFor(std::shared_ptr<RefreshGate> gate);
    static QCoro::Task<> runRefresh(QPointer<OrvatPagedListState> self,
                                    std::shared_ptr<RefreshGate> gate);

    void follow(const PageCursor &cursor);
    void pageChanged(const PageCursor &cursor);
    void dropLaterCursors();
    void update();

    std::unique_ptr<PagedListSource> m_source;
    QList<PageCursor> m_cursors;
    std::function<QCoro::Task<>()> m_onRefresh;
    SharedTask<> m_refreshDone;
    PagedListSnapshot m_snapshot;
    Merge m_merge;
    PagedListEntries m_lastSettled;
    std::vector<std::shared_ptr<const void>> m_lastSettledKeepAlive;
    bool m_refreshing = false;
    bool m_refreshFailed = false;
    bool m_appendedThisTurn = false;
    bool m_firstPageWasLoading = true;
};

} // namespace orvat
