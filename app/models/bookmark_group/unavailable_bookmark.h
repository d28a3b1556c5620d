#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat {

// A bookmark whose post can no longer be shown (deleted, or its access
// changed). It can only leave its group or be removed.
struct UnavailableBookmark
{
    QString postId;
    std::optional<QString> groupId;

    // `unavailable` must be JSON true ("失效收藏标识缺失"); `post_id` a
    // non-empty text.
    static UnavailableBookmark fromJson(const Json &json);

    friend bool operator==(const UnavailableBookmark &, const UnavailableBookmark &) = default;
};

} // namespace orvat
