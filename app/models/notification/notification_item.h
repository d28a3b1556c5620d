#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// One system notification of the message centre.
struct NotificationItem
{
    qint64 id = 0;
    // The category ("system", "security", "like", …); see the presentation.
    QString type = QStringLiteral("system");
    QString title = QStringLiteral("通知");
    // `summary`, or `content` when there is no summary (an empty summary wins).
    QString summary;
    std::optional<QString> targetType;
    std::optional<qint64> targetId;
    bool isRead = false;
    std::optional<QDateTime> createdAt;
    // The fine-grained event ("moderation.report.accepted", …).
    std::optional<QString> eventType;
    std::optional<QDateTime> occurredAt;
    std::optional<qint64> contextPostId;
    std::optional<qint64> contextRootCommentId;
    std::optional<qint64> contextCommentId;
    std::optional<qint64> contextReplyToCommentId;
    std::optional<QString> actorName;

    // Malformed fields fall back to their defaults; only a non-object fails.
    // Read: the flag `is_read` (or `isRead`); without either, a parsable
    // `read_at` (or `readAt`).
    static NotificationItem fromJson(const Json &data);

    // The same notification, read (an item opened on this device).
    NotificationItem copyWithRead() const;

    friend bool operator==(const NotificationItem &, const NotificationItem &) = default;
};

} // namespace orvat
