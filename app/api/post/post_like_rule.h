#pragma once

#include "framework/json/json.h"

namespace orvat {

struct LikeState
{
    bool isLiked = false;
    qint64 likeCount = 0;

    friend bool operator==(const LikeState &, const LikeState &) = default;
};

// The like state after the service answered a like or unlike of an item
// (post or comment) that was `before`. The answer's own count is trusted only
// once its projection is done ("projection_pending" exactly false);
// otherwise the count moves by one when the service says the flag changed.
// Never below 0.
LikeState applyLikeAnswer(const Json &answer, const LikeState &before);

} // namespace orvat
