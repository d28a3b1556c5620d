#pragma once

#include "app/models/post/feed_post.h"

#include <QString>
#include <vector>

namespace orvat {

struct PublicUserProfileViewState;

// One row under a profile's header: a post, the empty notice or the
// load-more button. Posts are keyed by position (and id, so a row measured
// for one post is not taken for another): a post that a later page repeats
// gets a row of its own.
struct PublicProfileRow
{
    enum class Kind { post, empty, more };

    Kind kind = Kind::post;
    QString key;
    FeedPost post;
    // The load-more button while its page loads.
    bool busy = false;
    // What the row's widget in view asked for at that width.
    int measuredWidth = 0;
    int measuredHeight = 0;

    friend bool operator==(const PublicProfileRow &, const PublicProfileRow &) = default;
};

// Every post held (or the empty notice), then the load-more row only while
// all posts are shown and more exist.
std::vector<PublicProfileRow> publicProfileRows(const PublicUserProfileViewState &state);

} // namespace orvat
