#pragma once

#include "framework/json/json.h"
#include "notification_item.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// One page of the user's system notifications.
struct NotificationPage
{
    // Entries that are no objects are skipped; a non-list `items` gives none.
    QList<NotificationItem> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    // Unread notifications of the user in all, not only on this page.
    qint64 unreadCount = 0;
    // How far a mark-all may mark; sent back with the request.
    std::optional<QString> readThroughCursor;

    // Snake case first, camel case (`nextCursor`, `hasMore`,
    // `readThroughCursor`) when the first is missing.
    static NotificationPage fromJson(const Json &data);

    friend bool operator==(const NotificationPage &, const NotificationPage &) = default;
};

// The answer of a read-state change.
struct ReadStateResult
{
    qint64 markedCount = 0;
    qint64 unreadCount = 0;

    static ReadStateResult fromJson(const Json &data);

    friend bool operator==(const ReadStateResult &, const ReadStateResult &) = default;
};

} // namespace orvat
