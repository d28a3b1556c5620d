#pragma once

#include "app/models/bookmark_group/bookmark_group.h"
#include "app/models/post/feed_post.h"
#include "app/session/session_state.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class ProviderContainer;

// The bookmarks of one group or system view ("all", "ungrouped") on the
// detail page: the viewable posts, paged by cursor, and the bookmarks that
// can no longer be viewed, paged on their own. Every answer is applied only
// while the same reload (generation) and the same session identity hold;
// reloading drops whatever is still in flight.
class BookmarkGroupDetailState : public QObject
{
    Q_OBJECT
public:
    BookmarkGroupDetailState(ProviderContainer &container, QString groupId,
                             QObject *parent = nullptr);
    ~BookmarkGroupDetailState() override;

    const QString &groupId() const { return m_groupId; }
    bool isSystemView() const;

    // Shared and never changed once shown, so rows compare them by identity.
    const QList<std::shared_ptr<const FeedPost>> &posts() const { return m_posts; }
    bool hasMore() const { return m_hasMore; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    const std::optional<QString> &loadMoreError() const { return m_loadMoreError; }

    const QList<UnavailableBookmark> &unavailable() const { return m_unavailable; }
    bool unavailableHasMore() const { return m_unavailableHasMore; }
    bool unavailableLoading() const { return m_unavailableLoading; }
    const std::optional<QString> &unavailableError() const { return m_unavailableError; }

    // The post whose organise actions are open, and the one an action runs for.
    const std::optional<QString> &organising() const { return m_organising; }
    const std::optional<QString> &acting() const { return m_acting; }
    void toggleOrganising(const QString &postId);
    void setActing(std::optional<QString> postId);

    // True when the session moved on since the last reload.
    bool identityChanged() const;

    // The first pages of both lists, replacing what is shown.
    QCoro::Task<> reload();
    // The next page of posts; nothing while one is loading or there is none.
    QCoro::Task<> loadMore();
    QCoro::Task<> loadMoreUnavailable();
    // Reads the first page of the unavailable list again.
    QCoro::Task<> reloadUnavailable();
    // Appends the posts not shown yet, in order; the kept key set makes a
    // page cost the same at any length.
    void appendPage(const QList<FeedPost> &posts);

signals:
    void changed();

private:
    static QCoro::Task<> runPosts(QPointer<BookmarkGroupDetailState> self, quint64 generation,
                                  std::optional<QString> cursor);
    static QCoro::Task<> runUnavailable(QPointer<BookmarkGroupDetailState> self, quint64 generation,
                                        std::optional<QString> cursor);
    bool current(quint64 generation) const;

    ProviderContainer &m_container;
    QString m_groupId;
    SessionIdentity m_identity;
    quint64 m_generation = 0;

    QList<std::shared_ptr<const FeedPost>> m_posts;
    QSet<qint64> m_postKeys; // kept with the list, so a page costs only itself
    std::optional<QString> m_cursor;
    bool m_hasMore = false;
    bool m_loading = false;
    bool m_loadingMore = false;
    std::optional<QString> m_loadError;
    std::optional<QString> m_loadMoreError;

    QList<UnavailableBookmark> m_unavailable;
    QSet<QString> m_unavailableKeys;
    std::optional<QString> m_unavailableCursor;
    bool m_unavailableHasMore = false;
    bool m_unavailableLoading = false;
    std::optional<QString> m_unavailableError;

    std::optional<QString> m_organising;
    std::optional<QString> m_acting;
};

} // namespace orvat
