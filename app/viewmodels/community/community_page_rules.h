#pragma once

#include "app/models/community/community_summary.h"
#include "app/models/post/feed_post.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace orvat {

// The orders a community's posts are listed in, as the tabs show them.
struct CommunitySort
{
    QString key;   // "hot", "latest", "featured"
    QString label; // "最热", "最新", "精选"
};
const QList<CommunitySort> &communitySorts();
inline const QString kCommunityInitialSort = QStringLiteral("hot");

// One post per id in first-seen order, a later copy replacing the earlier in
// its place; ids in `removed` are left out.
QList<FeedPost> dedupeCommunityPosts(const QList<FeedPost> &posts, const QSet<qint64> &removed);

// The type a picked cover is uploaded as: the declared type when it is JPEG,
// PNG or WebP, else the one its name's extension says; nothing for any
// other file.
std::optional<QString> communityCoverMimeType(const QString &pickedMimeType,
                                              const QString &pickedName);
// The picked name (trimmed) when it has an extension, else
// "community-cover." with the type's extension.
QString communityCoverUploadName(const QString &pickedName, const QString &mimeType);

// How long ago a community post appeared: "刚刚", "N分钟前", "N小时前",
// "N天前" up to six days, then the local date as "M月D日". Unlike the other
// post lists, an old post shows its date.
QString communityPostTimeLabel(const std::optional<QDateTime> &at, const QDateTime &now);
// The time label, then " · " and the trimmed location when the post shows one.
QString communityPostMetaLine(const FeedPost &post, const QDateTime &now);

// "<posts> 讨论 · <members> 参与者" in the compact count form.
QString communityCountsLine(const CommunitySummary &community);

// The one button of the discussion bar. A member without posting rights has
// nothing to do there: the page never leaves a community, so that member
// sees a disabled "已加入社区" instead of a button that would leave.
struct CommunityDiscussionBar
{
    enum class Action { compose, join, none };
    QString label;
    Action action = Action::none;
    bool enabled() const { return action != Action::none; }

    friend bool operator==(const CommunityDiscussionBar &,
                           const CommunityDiscussionBar &) = default;
};
CommunityDiscussionBar communityDiscussionBar(const CommunityViewer &viewer);

// The one entry of a post's "治理操作" menu: the viewer's own post is
// deleted, another's put on hold by a manager.
enum class CommunityGovernance { deleteOwnPost, hold };
std::optional<CommunityGovernance> communityGovernanceFor(const FeedPost &post,
                                                          const CommunityViewer &viewer,
                                                          std::optional<qint64> viewerUserId);
// "删除" or "违规处理".
QString communityGovernanceLabel(CommunityGovernance action);

// What a retried hold must match to reuse its idempotency key.
QString communityHoldTextKey(qint64 communityId, qint64 postId, const QString &reasonCode,
                             const std::optional<QString> &reasonNote);

} // namespace orvat
