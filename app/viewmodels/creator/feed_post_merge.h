#pragma once

#include "app/models/post/feed_post.h"

#include <QHash>
#include <QList>

namespace orvat {

// A paged list of posts, one copy per post id: a later copy of a post takes
// the earlier one's place. It remembers where each id stands, so merging a
// page costs the page's length, not the list's.
class FeedPostMerge
{
public:
    void reset(QList<FeedPost> posts);
    void merge(const QList<FeedPost> &page);

    const QList<FeedPost> &items() const { return m_items; }

private:
    QList<FeedPost> m_items;
    QHash<qint64, qsizetype> m_positions;
};

} // namespace orvat
