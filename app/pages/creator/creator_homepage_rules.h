#pragma once

#include "app/models/creator/creator_detail.h"
#include "app/models/post/feed_post.h"
#include "app/viewmodels/creator/paged_post_list.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace orvat {

// "chat_user_id" of the route: a decimal number, anything else none.
std::optional<qint64> creatorChatUserIdFromRoute(const std::optional<QString> &text);

// The creator's user id: the detail's, else the one the route was opened with.
std::optional<qint64> creatorUserIdOf(const CreatorDetail *detail,
                                      std::optional<qint64> routeChatUserId);

// Whether the signed-in user is this creator: the detail says so, or the
// user's creator id is `creatorId` (a signed-out viewer is not).
bool isOwnCreatorHomepage(const CreatorDetail &detail, qint64 creatorId,
                          const std::optional<QString> &viewerCreatorId);

// What decides whether the add-friend bar and the relationship menu show.
struct CreatorFriendActionsInput
{
    qint64 creatorId = 0;
    std::optional<qint64> routeChatUserId;
    bool preview = false;
    // The loaded detail the decision reads; none while loading.
    const CreatorDetail *detail = nullptr;
    std::optional<QString> viewerCreatorId;
};

// The user id to offer friend actions for, or none: a positive user id, not
// a preview, the loaded detail is this creator's (a stale one is not), not
// the owner and not the viewer's own homepage.
std::optional<qint64> creatorFriendActionsUserId(const CreatorFriendActionsInput &input);

// A contact handle as an address the desktop may open, by the rule for
// outside links (outsideWebLink): file:, smb:, custom schemes, plain handles
// and addresses whose user information hides the real host are refused, so
// creator-written text never reaches another handler or misleads.
std::optional<QUrl> creatorContactAddress(const QString &handle);

// The time under a homepage tile: "刚刚", "N分钟前", "N小时前", "昨天",
// "N天前", then "M月D日" in local time. None counts as just now.
QString creatorTileTimeLabel(const std::optional<QDateTime> &at, const QDateTime &now);

// "入驻时间": year "." two-digit month in local time, or "待补充".
QString creatorStartMonthLabel(const std::optional<QDateTime> &startedAt);

// A tile's text: content, else its preview, else the title, else a fixed line.
QString creatorPostText(const FeedPost &post);

// The creator's posts without the pinned ones, which the tab shows above.
QList<FeedPost> creatorPostsWithoutPinned(const PagedPostList &posts,
                                          const QList<CreatorPinnedWork> &pinned);

// The creator's community: the entry community, else the first listed.
struct CreatorCommunityRef
{
    qint64 id = 0;
    QString name;
    // Counts when the communities list this id.
    std::optional<qint64> memberCount;
    std::optional<qint64> postCount;

    friend bool operator==(const CreatorCommunityRef &, const CreatorCommunityRef &) = default;
};
std::optional<CreatorCommunityRef> creatorCommunityOf(const CreatorDetail &detail);

// Below a tab's list: the next page's state, "没有更多了", or nothing.
enum class CreatorListFooter { none, loading, failed, more, end };
CreatorListFooter creatorListFooter(bool shownEmpty, bool hasMore, bool loadingMore,
                                    bool loadFailed);

} // namespace orvat
