#pragma once

#include "app/models/post/feed_post.h"
#include "paged_post_list.h"

#include <QHash>
#include <QList>

namespace orvat {

// A paged list of posts, one copy per post id: a later copy of a post takes
// the earlier one's place. It remembers where each id stands and keeps the
// posts in shared pages, so merging a page costs the page's length, not the
// list's, even while earlier states still hold the list.
class FeedPostMerge
{
public:
    void reset(QList<FeedPost> posts);
    void merge(const QList<FeedPost> &page);

    const PagedPostList &items() const { return m_items; }

private:
    PagedPostList m_items;
    QHash<qint64, qsizetype> m_positions;
};

} // namespace orvat
