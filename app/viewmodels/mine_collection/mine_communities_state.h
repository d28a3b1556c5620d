#pragma once

#include "app/models/community/community_summary.h"
#include "app/models/feed/cursor_page.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The communities the user created and those they joined, two cursor-paged
// lists read side by side: both requests go out before either answer is
// awaited. The joined section leaves out what the user created. A reload takes
// a new generation; an answer of an older one, or of a state that is gone,
// changes nothing.
class MineCommunitiesState : public QObject
{
    Q_OBJECT
public:
    using Page = CursorPage<CommunitySummary>;
    // `role` "created" or "joined"; no cursor for the first page.
    using Fetch = std::function<QCoro::Task<Page>(QString role, std::optional<QString> cursor)>;

    explicit MineCommunitiesState(Fetch fetch, QObject *parent = nullptr);

    QCoro::Task<> reload();
    QCoro::Task<> loadMore();

    const QList<CommunitySummary> &created() const { return m_created; }
    const QList<CommunitySummary> &joined() const { return m_joined; }
    // The joined communities not among the created ones.
    QList<CommunitySummary> joinedShown() const;
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_createdMore || m_joinedMore; }
    bool hasError() const { return m_error != nullptr; }

    // The first community of each id, in order.
    static QList<CommunitySummary> uniqueCommunities(const QList<CommunitySummary> &items);
    // `list` with the communities of `page` whose id it lacks.
    static QList<CommunitySummary> appendUnique(QList<CommunitySummary> list,
                                                const QList<CommunitySummary> &page);

signals:
    void changed();
    void loadMoreFailed();

private:
    static QCoro::Task<> runReload(QPointer<MineCommunitiesState> self, Fetch fetch);
    static QCoro::Task<> runLoadMore(QPointer<MineCommunitiesState> self, Fetch fetch);
    static QCoro::Task<Page> nextPage(Fetch fetch, QString role, bool more,
                                      std::optional<QString> cursor);

    Fetch m_fetch;
    QList<CommunitySummary> m_created;
    QList<CommunitySummary> m_joined;
    std::optional<QString> m_createdCursor;
    std::optional<QString> m_joinedCursor;
    bool m_createdMore = false;
    bool m_joinedMore = false;
    bool m_loading = true;
    bool m_loadingMore = false;
    std::exception_ptr m_error;
    quint64 m_generation = 0;
};

} // namespace orvat
