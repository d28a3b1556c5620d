#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat {

// One system notification, as far as its destination goes: what it is about
// and the post and comment it happened on.
struct NotificationItem
{
    std::optional<QString> eventType;
    std::optional<QString> targetType;
    std::optional<qint64> targetId;
    std::optional<qint64> contextPostId;
    std::optional<qint64> contextCommentId;

    // Texts absent when missing or empty; ids absent when missing, empty or
    // no integer.
    static NotificationItem fromJson(const Json &data);

    friend bool operator==(const NotificationItem &, const NotificationItem &) = default;
};

} // namespace orvat
