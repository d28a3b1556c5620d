#pragma once

#include "framework/json/json.h"

#include <QString>

namespace orvat {

// The author of a post or comment.
struct FeedAuthor
{
    qint64 id = 0;
    // "display_name", else "nickname"; an empty display name stays empty.
    QString displayName = QStringLiteral("已注销用户");
    QString avatarUrl;
    bool isDeletedUser = false;

    // Never throws: mistyped fields keep their defaults.
    static FeedAuthor fromJson(const Json &data);

    friend bool operator==(const FeedAuthor &, const FeedAuthor &) = default;
};

} // namespace orvat
