#pragma once

#include "app/models/community/community_summary.h"
#include "app/models/post/feed_post.h"
#include "app/session/session_state.h"
#include "community_page_rules.h"
#include "community_page_ui.h"
#include "framework/state/async_value.h"
#include "framework/state/provider_container.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

// The community page without widgets: the community as shown (a local copy
// after a join, a cover change or a refresh wins over the provider's), its
// posts in the chosen order with paging, joining from the discussion bar,
// the owner's cover change, reporting, and the governance of posts (deleting
// one's own, holding another's). Replies are dropped when the state is gone,
// when a newer first-page load started (posts) or a membership change moved
// on (refresh), and for moderation when the account changed. Actions end
// without throwing; their failures become toasts.
class CommunityPageState : public QObject
{
    Q_OBJECT
public:
    CommunityPageState(ProviderContainer &container, qint64 communityId, CommunityPageUi &ui,
                       QObject *parent = nullptr);
    ~CommunityPageState() override;

    qint64 communityId() const { return m_communityId; }

    // The community as shown; nothing while the first read runs or failed.
    std::optional<CommunitySummary> community() const;
    bool communityLoading() const;
    // The first read failed and there is nothing to show.
    bool communityFailed() const;

    // The posts as listed (without the overlay: the rows lay it over).
    const QList<FeedPost> &posts() const { return m_posts; }
    std::optional<QString> nextCursor() const { return m_nextCursor; }
    bool hasMore() const { return m_hasMore; }
    bool postsLoading() const { return m_postsLoading; }
    bool postsFailed() const { return m_postsFailed; }
    bool loadingMore() const { return m_loadingMore; }
    bool membershipBusy() const { return m_membershipBusy; }
    bool coverBusy() const { return m_coverBusy; }
    bool refreshing() const { return m_refreshing; }
    const QString &sort() const { return m_sort; }
    quint64 postsRequest() const { return m_postsRequest; }
    quint64 membershipRequest() const { return m_membershipRequest; }
    bool isModerating(qint64 postId) const { return m_moderating.contains(postId); }
    const QSet<qint64> &removed() const { return m_removed; }
    // Text key (community|post|reason|note) to the idempotency key of a hold
    // that has not succeeded yet.
    const QHash<QString, QString> &pendingHoldKeys() const { return m_holdKeys; }

    // The signed-in user's id, when it is a number.
    std::optional<qint64> viewerUserId() const;
    bool isOwner() const;
    // "举报社区" is for everyone but the owner.
    bool canReport() const;
    // "分享" when any channel of the share sheet is offered.
    bool canShare() const;
    // "社区举报待办": a manager, with moderation available to the account.
    bool showsReportTasks() const;
    std::optional<CommunityDiscussionBar> discussionBar() const;
    std::optional<CommunityGovernance> governanceFor(const FeedPost &post) const;

    // Opens the page: listens to the community, the overlay, the moderation
    // switch and the account; loads the first page. Call once.
    void start();
    // "重新加载": reads the community again.
    void reloadCommunity();
    // A tab: stores the sort and reloads from the first page when it changed.
    void selectSort(const QString &sort);
    // First page; `reset` empties the list meanwhile ("重试", sort, refresh).
    QCoro::Task<> loadFirstPage(bool reset);
    QCoro::Task<> loadMore();
    // Pull to refresh: the posts from the first page and the community again.
    QCoro::Task<> refresh();
    // The discussion bar's button.
    QCoro::Task<> useDiscussionBar();
    QCoro::Task<> changeCover();
    QCoro::Task<> reportCommunity();
    QCoro::Task<> openReportTasks();
    // The "治理操作" entry of a post, once chosen.
    QCoro::Task<> moderatePost(qint64 postId);
    void openPost(qint64 postId);
    void shareCommunity();
    void leave();

signals:
    void changed();

private:
    static QCoro::Task<> runFirstPage(QPointer<CommunityPageState> self, bool reset);
    static QCoro::Task<> runMore(QPointer<CommunityPageState> self);
    static QCoro::Task<> runRefresh(QPointer<CommunityPageState> self);
    static QCoro::Task<> runJoin(QPointer<CommunityPageState> self, CommunitySummary shown);
    static QCoro::Task<> runCover(QPointer<CommunityPageState> self);
    static QCoro::Task<> runCoverUpload(QPointer<CommunityPageState> self, QByteArray bytes,
                                        QString name, QString mimeType);
    static QCoro::Task<> runReport(QPointer<CommunityPageState> self);
    static QCoro::Task<> runReportTasks(QPointer<CommunityPageState> self, QString location);
    static QCoro::Task<> runModerate(QPointer<CommunityPageState> self, FeedPost post,
                                     CommunityGovernance action);
    static QCoro::Task<> runDelete(QPointer<CommunityPageState> self, FeedPost post);
    static QCoro::Task<> runHold(QPointer<CommunityPageState> self, FeedPost post);
    // Re-reads the account's moderation rights; a toast says why when they
    // do not allow a new hold.
    static QCoro::Task<bool> confirmCapability(QPointer<CommunityPageState> self,
                                               SessionIdentity noted);

    SessionIdentity identity() const;
    void communityChanged(const AsyncValue<CommunitySummary> &value);
    void dropPost(qint64 postId);
    void errorToast(std::exception_ptr error, const QString &fallback);

    ProviderContainer &m_container;
    CommunityPageUi &m_ui;
    const qint64 m_communityId;
    bool m_started = false;

    AsyncValue<CommunitySummary> m_loaded;
    // The provider's last value: a reload in flight keeps showing it.
    std::optional<CommunitySummary> m_lastLoaded;
    std::optional<CommunitySummary> m_override;
    bool m_moderationEnabled = false;

    QList<FeedPost> m_posts;
    std::optional<QString> m_nextCursor;
    bool m_hasMore = false;
    bool m_postsLoading = false;
    bool m_postsFailed = false;
    bool m_loadingMore = false;
    bool m_membershipBusy = false;
    bool m_coverBusy = false;
    bool m_refreshing = false;
    QString m_sort = kCommunityInitialSort;
    quint64 m_postsRequest = 0;
    quint64 m_membershipRequest = 0;
    QSet<qint64> m_moderating;
    QSet<qint64> m_removed;
    QHash<QString, QString> m_holdKeys;

    std::vector<ProviderSubscription> m_listeners;
};

} // namespace orvat
