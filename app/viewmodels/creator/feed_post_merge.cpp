#include "feed_post_merge.h"

namespace orvat {

void FeedPostMerge::reset(QList<FeedPost> posts)
{
    m_items.clear();
    m_positions.clear();
    merge(posts);
}

void FeedPostMerge::merge(const QList<FeedPost> &page)
{
    m_items.reserve(m_items.size() + page.size());
    for (const FeedPost &post : page) {
        const auto found = m_positions.constFind(post.id);
        if (found != m_positions.cend()) {
            m_items[*found] = post;
            continue;
        }
        m_positions.insert(post.id, m_items.size());
        m_items.append(post);
    }
}

} // namespace orvat
