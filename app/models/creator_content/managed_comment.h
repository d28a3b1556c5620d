#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// One post or comment of a creator's communities as its managers see it.
// Required: `id`, `post_id` and `community_id` (numbers or decimal texts),
// else FormatException; everything else falls back.
struct ManagedComment
{
    QString targetType = QStringLiteral("comment");
    qint64 id = 0;
    std::optional<qint64> userId;
    qint64 postId = 0;
    qint64 communityId = 0;
    QString authorName = QStringLiteral("Sorv 用户");
    std::optional<QString> content;
    std::optional<QString> replyContent;
    QString communityName = QStringLiteral("社区");
    QString postTitle = QStringLiteral("来源帖子");
    bool deleted = false; // no longer shown publicly
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> deletedAt;
    QString actorName = QStringLiteral("管理员");
    std::optional<QString> deleteReasonCode;
    std::optional<QString> deleteReasonNote;

    bool isPost() const { return targetType == QLatin1String("post"); }

    static ManagedComment fromJson(const Json &json);
    friend bool operator==(const ManagedComment &, const ManagedComment &) = default;
};

// A community of the picker; id 0 stands for all of them.
struct ManagedCommunity
{
    qint64 id = 0;
    QString name;

    static ManagedCommunity all();
    bool isAll() const { return id == 0; }
    static ManagedCommunity fromJson(const Json &json);
    friend bool operator==(const ManagedCommunity &, const ManagedCommunity &) = default;
};

// The label of a processed item's reason; "已处理" for any code not among the
// ten moderation reasons (an author's own deletion among them).
QString managedReasonLabel(const std::optional<QString> &code);

} // namespace orvat
