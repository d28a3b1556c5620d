#pragma once

#include "app/models/community/community_summary.h"
#include "app/models/post/feed_post.h"

#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <optional>

namespace orvat {

// The discover tab's sub-tabs, by number.
inline constexpr int kDiscoverFeedTab = 0;
inline constexpr int kDiscoverFollowingTab = 1;
inline constexpr int kDiscoverCommunitiesTab = 2;
inline constexpr int kDiscoverTabCount = 3;

// One sub-tab: a feed (posts) or the community lists. Immutable: every change
// is a copy.
struct DiscoverTabState
{
    // Feed tabs: the loaded posts in order, each id once.
    QList<FeedPost> posts;
    // Community tab: all communities, and the viewer's joined ones.
    QList<CommunitySummary> communities;
    QList<CommunitySummary> joinedCommunities;
    // The next page's cursor (posts, or all communities).
    std::optional<QString> nextCursor;
    bool hasMore = false;
    // A first page has been shown at least once.
    bool hasLoaded = false;
    bool isLoading = false;
    // A refresh the user sees (a background one is not).
    bool isRefreshing = false;
    bool isLoadingMore = false;
    // The notice of the last failure.
    std::optional<QString> message;
    // Communities with a join or leave in flight.
    QSet<qint64> pendingCommunityIds;

    // An empty member keeps the current value; `nextCursor` and `message`
    // take cleared() to become nothing.
    struct Changes
    {
        std::optional<QList<FeedPost>> posts;
        std::optional<QList<CommunitySummary>> communities;
        std::optional<QList<CommunitySummary>> joinedCommunities;
        std::optional<std::optional<QString>> nextCursor;
        std::optional<bool> hasMore;
        std::optional<bool> hasLoaded;
        std::optional<bool> isLoading;
        std::optional<bool> isRefreshing;
        std::optional<bool> isLoadingMore;
        std::optional<std::optional<QString>> message;
        std::optional<QSet<qint64>> pendingCommunityIds;
    };
    static std::optional<std::optional<QString>> cleared() { return std::optional<QString>(); }

    DiscoverTabState copyWith(const Changes &changes) const;

    friend bool operator==(const DiscoverTabState &, const DiscoverTabState &) = default;
};

// The whole discover tab: which sub-tab is selected and the state of each.
struct DiscoverViewState
{
    int selectedTab = kDiscoverFeedTab;
    std::array<DiscoverTabState, kDiscoverTabCount> tabs;

    // The state of `tab`; the empty state for a number outside 0..2.
    const DiscoverTabState &tab(int tab) const;
    const DiscoverTabState &currentTab() const { return this->tab(selectedTab); }
    // A copy with `tab` replaced; unchanged for a number outside 0..2.
    DiscoverViewState withTab(int tab, DiscoverTabState state) const;

    friend bool operator==(const DiscoverViewState &, const DiscoverViewState &) = default;
};

} // namespace orvat
