#pragma once

#include "home_content.h"

#include "app/models/post/feed_post.h"

namespace orvat {

// The post as the app-wide interaction overlay tracks it.
FeedPost interactionPost(const HomePost &post);

} // namespace orvat
