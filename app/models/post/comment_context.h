#pragma once

#include "comment_item.h"
#include "framework/json/json.h"

#include <optional>

namespace orvat {

// Where one comment sits in its thread, for opening a post at that comment.
struct CommentContext
{
    bool available = false;
    // Both stay empty unless the comment is available.
    std::optional<CommentItem> rootComment;
    std::optional<CommentItem> targetComment;

    static CommentContext fromJson(const Json &data);

    friend bool operator==(const CommentContext &, const CommentContext &) = default;
};

} // namespace orvat
