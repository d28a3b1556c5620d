#pragma once

#include "framework/json/json.h"
#include "http/request.h"
#include "content_posts.h"

namespace orvat::standin {

class World;

// Post lists answer the client's "comment_presentation" query: "v2" is
// echoed in `data` (the client checks the echo); absent asks for nothing;
// anything else is refused with 400 40001.
void answerCommentPresentation(const Request &request, OrderedJson &data);

// The post `postId` as the account may see it: published, or hidden from
// others but still its author's. Anything else is 404 40401.
PostRecord visiblePost(World &world, qint64 postId, qint64 viewerId);

// The answer of a like switch: {<idKey>, is_liked, changed, like_count,
// projection_pending}. While the projection is pending the count is the one
// from before the change.
OrderedJson likeAnswer(const char *idKey, qint64 id, bool liked, bool changed, qint64 countNow,
                       bool projectionPending);

} // namespace orvat::standin
