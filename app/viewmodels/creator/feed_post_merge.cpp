/*
 * Looks up where an incoming post's id stands and either replaces the post there or gathers it for
 * one append at the end.
 */
#include "feed_post_merge.h"

namespace orvat {

void FeedPostMerge::reset(QList<FeedPost> posts)
{
    m_items = {};
    m_positions.clear();
    merge(posts);
}

void FeedPostMerge::merge(const QList<FeedPost> &page)
{
    QList<FeedPost> fresh;
    for (const FeedPost &post : page) {
        const auto found = m_positions.constFind(post.id);
        if (found != m_positions.cend()) {
            // A place past the stored items lies in `fresh`: with 10 stored, place 11 is fresh[1].
            if (*found < m_items.size())
                m_items.replace(*found, post);
            else
                fresh[*found - m_items.size()] = post;
            continue;
        }
        m_positions.insert(post.id, m_items.size() + fresh.size());
        fresh.append(post);
    }
    m_items.appendPage(std::move(fresh));
}

} // namespace orvat
