#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat {

// Whether one post is bookmarked, and in which of the user's groups.
struct BookmarkRelation
{
    QString postId;
    bool bookmarked = false;
    std::optional<QString> groupId; // absent: in no group

    // Strict: "必需标识或名称缺失" without a post id, "响应 data 必须是布尔值"
    // when `bookmarked` is no JSON boolean.
    static BookmarkRelation fromJson(const Json &json);

    friend bool operator==(const BookmarkRelation &, const BookmarkRelation &) = default;
};

} // namespace orvat
