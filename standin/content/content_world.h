#pragma once

#include "bookmark_group/bookmark_groups.h"
#include "content_comments.h"
#include "community/content_communities.h"
#include "creator/content_creators.h"
#include "content_post_media.h"
#include "content_cursors.h"
#include "community/content_moderation_cases.h"
#include "content_posts.h"
#include "content_topics.h"

#include <chrono>

namespace orvat::standin {

class Database;

// The stores of the content world: creators, communities, topics, posts
// with their pictures' thumbnails and reviews, comments, the signer of the
// content lists' cursors, and the moderation cases their authors read.
struct ContentWorld
{
    explicit ContentWorld(Database &db)
        : creators(db)
        , communities(db)
        , topics(db)
        , posts(db)
        , postMedia(db)
        , comments(db)
        , cursors(db)
        , moderationCases(db)
        , bookmarkGroups(db)
    {}

    ContentCreators creators;
    ContentCommunities communities;
    ContentTopics topics;
    ContentPosts posts;
    ContentPostMedia postMedia;
    ContentComments comments;
    ContentCursors cursors;
    ContentModerationCases moderationCases;
    BookmarkGroups bookmarkGroups;
    // Not stored: set through the control, so a like's answer can say its
    // count is not projected yet (and carry the count from before).
    bool likeProjectionPending = false;
    // Not stored: set through the control, so GET /post-media answers 404 as
    // a service without the media endpoint does.
    bool postMediaEndpointMissing = false;
    // Not stored: set through the control, so the next post published (a
    // prepared publication or a text post) is made at once but answered only
    // after this long, past the client's time-out.
    std::chrono::milliseconds holdNextPublishAnswer{0};
};

} // namespace orvat::standin
