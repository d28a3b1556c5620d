/*
 * Tells whether a post has media to lay out; a missing count is zero.
 */
#include "post_media_grid_input.h"

namespace orvat {

bool hasPostMediaContent(const PostMediaGridInput &input)
{
    return input.assetCount.value_or(0) > 0 || !input.assetUrls.isEmpty() ||
           !input.coverUrl.trimmed().isEmpty();
}

} // namespace orvat
