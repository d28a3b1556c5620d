#pragma once

#include "discover_tab_state.h"

#include <QList>
#include <QSet>

namespace orvat {

// The discover tab's list rules, without requests.

// `existing` followed by the items of `page` whose id is not listed yet; a
// repeat within the page keeps its first occurrence.
template <typename T> QList<T> appendUnlisted(QList<T> existing, const QList<T> &page)
{
    QSet<qint64> seen;
    seen.reserve(existing.size() + page.size());
    for (const T &item : std::as_const(existing))
        seen.insert(item.id);
    for (const T &item : page) {
        if (!seen.contains(item.id)) {
            seen.insert(item.id);
            existing.append(item);
        }
    }
    return existing;
}

// `post` with the like count, comment count, liked and bookmarked flags of
// `source`.
FeedPost withInteractionsOf(const FeedPost &post, const FeedPost &source);

// Every sub-tab's copies of `post` carry its interactions; the same object
// when none is listed.
DiscoverViewState applyPostInteractions(const DiscoverViewState &state, const FeedPost &post);

// A confirmed follow change: every post of the creator shows the flag, and an
// unfollow takes the creator's posts off the following feed and stops its
// paging.
DiscoverViewState applyFollowChange(const DiscoverViewState &state, qint64 creatorId,
                                    bool isFollowing);

} // namespace orvat
