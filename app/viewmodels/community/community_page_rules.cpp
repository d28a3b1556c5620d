/*
 * Works out the lists, labels and choices of a community page from plain values, keeping no state
 * beyond a constant sort table. Callers pass in the clock, the viewer and the removed ids; only an
 * old post's date also depends on the local time zone. The cover helpers hand over to the shared
 * picked-image rules, and the meta line builds on the time label.
 */
#include "community_page_rules.h"

#include "app/utils/compact_count.h"
#include "app/utils/picked_image_upload.h"

#include <QHash>

namespace orvat {

const QList<CommunitySort> &communitySorts()
{
    // Built on the first call and then shared, so the returned reference stays valid for later
    // callers.
    static const QList<CommunitySort> sorts{
        {QStringLiteral("hot"), QStringLiteral("最热")},
        {QStringLiteral("latest"), QStringLiteral("最新")},
        {QStringLiteral("featured"), QStringLiteral("精选")},
    };
    return sorts;
}

QList<FeedPost> dedupeCommunityPosts(const QList<FeedPost> &posts, const QSet<qint64> &removed)
{
    QList<FeedPost> out;
    out.reserve(posts.size());
    // Maps a post id to its index in out. Nothing is taken out of out, so a stored index stays
    // right: ids 1, 2, 1 put the third post at index 0, ahead of post 2.
    QHash<qint64, qsizetype> at;
    for (const FeedPost &post : posts) {
        if (removed.contains(post.id))
            continue;
        if (const auto it = at.constFind(post.id); it != at.constEnd()) {
            out[*it] = post;
            continue;
        }
        at.insert(post.id, out.size());
        out.append(post);
    }
    return out;
}

std::optional<QString> communityCoverMimeType(const QString &pickedMimeType,
                                              const QString &pickedName)
{
    return pickedImageUploadMimeType(pickedMimeType, pickedName);
}

QString communityCoverUploadName(const QString &pickedName, const QString &mimeType)
{
    return pickedImageUploadName(pickedName, mimeType, QStringLiteral("community-cover"));
}

QString communityPostTimeLabel(const std::optional<QDateTime> &at, const QDateTime &now)
{
    if (!at || !at->isValid() || !now.isValid())
        return QStringLiteral("刚刚");
    const qint64 seconds = at->secsTo(now);
    // A publish time ahead of now gives a negative count and lands here too, so no negative age is
    // shown.
    if (seconds < 60)
        return QStringLiteral("刚刚");
    // Each step divides the whole number before it and drops the remainder: 5400 seconds are 90
    // minutes, hence 1 hour.
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("分钟前");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + QStringLiteral("小时前");
    const qint64 days = hours / 24;
    if (days < 7)
        return QString::number(days) + QStringLiteral("天前");
    const QDate local = at->toLocalTime().date();
    return QString::number(local.month()) + QStringLiteral("月") + QString::number(local.day()) +
           QStringLiteral("日");
}

QString communityPostMetaLine(const FeedPost &post, const QDateTime &now)
{
    QString line = communityPostTimeLabel(post.publishedAt, now);
    const QString location = post.locationText.value_or(QString()).trimmed();
    if (post.showLocation && !location.isEmpty())
        line += QStringLiteral(" · ") + location;
    return line;
}

QString communityCountsLine(const CommunitySummary &community)
{
    return compactCount(community.postCount) + QStringLiteral(" 讨论 · ") +
           compactCount(community.memberCount) + QStringLiteral(" 参与者");
}

CommunityDiscussionBar communityDiscussionBar(const CommunityViewer &viewer)
{
    using Action = CommunityDiscussionBar::Action;
    // Tested before membership, so a viewer with posting rights gets the compose button even when
    // isJoined is false.
    if (viewer.canPost)
        return {QStringLiteral("参与话题讨论"), Action::compose};
    if (!viewer.isJoined)
        return {QStringLiteral("加入社区后参与讨论"), Action::join};
    return {QStringLiteral("已加入社区"), Action::none};
}

std::optional<CommunityGovernance> communityGovernanceFor(const FeedPost &post,
                                                          const CommunityViewer &viewer,
                                                          std::optional<qint64> viewerUserId)
{
    // Ownership comes first, so a manager deletes their own post instead of holding it. Without a
    // viewer id, only the manager branch can apply.
    if (viewerUserId && post.author.id == *viewerUserId)
        return CommunityGovernance::deleteOwnPost;
    if (viewer.canManageContent)
        return CommunityGovernance::hold;
    return std::nullopt;
}

QString communityGovernanceLabel(CommunityGovernance action)
{
    return action == CommunityGovernance::deleteOwnPost ? QStringLiteral("删除")
                                                        : QStringLiteral("违规处理");
}

QString communityHoldTextKey(qint64 communityId, qint64 postId, const QString &reasonCode,
                             const std::optional<QString> &reasonNote)
{
    // Community 7, post 42, code "spam" and no note give "7|42|spam|"; an empty note gives the
    // same key.
    return QString::number(communityId) + QLatin1Char('|') + QString::number(postId) +
           QLatin1Char('|') + reasonCode + QLatin1Char('|') + reasonNote.value_or(QString());
}

} // namespace orvat
