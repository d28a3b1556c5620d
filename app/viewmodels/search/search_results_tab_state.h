#pragma once

#include "app/models/search/search_results_data.h"
#include "app/session/session_state.h"
#include "framework/state/provider_container.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class ActionGuard;
class Clock;

// One tab of the search results without widgets: the results of its scope
// for the route's keyword, paged on by cursor, with the follows and joins
// made from its cards. Each tab keeps its own generation: an answer is
// applied only while the tab lives and its generation, keyword and scope are
// those the request went out with.
class SearchResultsTabState : public QObject
{
    Q_OBJECT
public:
    // The list pages on by itself when less than this is left below the view.
    static constexpr int autoLoadDistance = 160;

    enum class Body {
        loading,     // a full load without results
        failed,      // "搜索失败，请稍后重试" with "重新加载"
        noKeyword,   // "请输入搜索关键词"
        noResults,   // "暂未找到相关结果"
        list,        // the items with their footer
    };
    enum class Footer {
        retry,   // "加载更多失败，点击重试"
        more,    // "加载更多"
        end,     // "没有更多了"
        loading, // a spinner
    };

    SearchResultsTabState(ProviderContainer &container, SearchScope scope,
                          QObject *parent = nullptr);
    ~SearchResultsTabState() override;

    SearchScope scope() const { return m_scope; }
    const QString &keyword() const { return m_keyword; }
    quint64 generation() const { return m_generation; }

    // A new keyword (trimmed) drops the results and loads afresh; the same
    // keyword changes nothing.
    void setKeyword(const QString &keyword);

    const std::optional<HeldSearchResults> &results() const { return m_results; }
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasLoadError() const { return m_loadError.has_value(); }
    bool hasLoadMoreError() const { return m_loadMoreError.has_value(); }

    Body body() const;
    // Held results could not be refreshed: "刷新失败，点击重试" above the items.
    bool showsRefreshFailure() const;
    Footer footer() const;
    // Whether `remainingBelow` pixels left under the view start the next page.
    bool shouldAutoLoad(int remainingBelow) const;

    // The full load: on creation, a new keyword, a pull, the header's refresh
    // and the retries. Ignored while one runs.
    QCoro::Task<> load();
    // The active page's next page; ignored while anything loads or when the
    // page has no more.
    QCoro::Task<> loadMore();
    // Follows or unfollows a listed creator through its own guard (one change
    // at a time, 500 ms apart). A confirmed change replaces the card and is
    // published to the session's other creator lists.
    QCoro::Task<> toggleFollow(qint64 creatorId);
    bool isFollowBusy(qint64 creatorId) const;
    // Joins a listed community the viewer is not a member of.
    QCoro::Task<> join(qint64 communityId);
    bool isJoining(qint64 communityId) const { return m_joining.contains(communityId); }

signals:
    void changed();
    // A short failure notice: "关注操作失败", "加入社区失败".
    void failed(const QString &text);

private:
    static QCoro::Task<> runLoad(QPointer<SearchResultsTabState> self);
    static QCoro::Task<> runLoadMore(QPointer<SearchResultsTabState> self);
    static QCoro::Task<> runFollow(QPointer<SearchResultsTabState> self, CreatorSummary creator,
                                   SessionIdentity identity);
    static QCoro::Task<> runJoin(QPointer<SearchResultsTabState> self, CommunitySummary community);

    bool isCurrent(quint64 generation, const QString &keyword) const;
    bool holdsAnyItem() const;
    bool hasTabItems() const;
    ActionGuard &followGuard(qint64 creatorId);

    ProviderContainer &m_container;
    std::shared_ptr<Clock> m_clock;
    SearchScope m_scope;
    QString m_keyword;
    quint64 m_generation = 0;
    std::optional<HeldSearchResults> m_results;
    std::optional<QString> m_loadError;
    std::optional<QString> m_loadMoreError;
    bool m_loading = false;
    bool m_loadingMore = false;
    QHash<qint64, std::shared_ptr<ActionGuard>> m_followGuards;
    QSet<qint64> m_following;
    QSet<qint64> m_joining;
};

} // namespace orvat
