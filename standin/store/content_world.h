#pragma once

#include "content_comments.h"
#include "content_communities.h"
#include "content_creators.h"
#include "content_cursors.h"
#include "content_posts.h"
#include "content_topics.h"

namespace orvat::standin {

class Database;

// The stores of the content world: creators, communities, topics, posts,
// comments, and the signer of the content lists' cursors.
struct ContentWorld
{
    explicit ContentWorld(Database &db)
        : creators(db)
        , communities(db)
        , topics(db)
        , posts(db)
        , comments(db)
        , cursors(db)
    {}

    ContentCreators creators;
    ContentCommunities communities;
    ContentTopics topics;
    ContentPosts posts;
    ContentComments comments;
    ContentCursors cursors;
    // Not stored: set through the control, so a like's answer can say its
    // count is not projected yet (and carry the count from before).
    bool likeProjectionPending = false;
};

} // namespace orvat::standin
