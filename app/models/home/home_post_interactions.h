#pragma once

#include "app/models/post/feed_post.h"
#include "home_content.h"

namespace orvat {

// The post as the app-wide interaction overlay tracks it.
FeedPost interactionPost(const HomePost &post);

} // namespace orvat
