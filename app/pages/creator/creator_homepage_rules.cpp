/*
 * Pure decisions and labels for a creator's homepage: each function works only from its arguments,
 * so callers pass in the viewer, the route value and the current time. The friend check builds on
 * the user id and own-homepage rules. The remaining functions turn loaded data into tile text,
 * dates, the community to link to and the footer's state.
 */
#include "creator_homepage_rules.h"

#include "framework/net/outside_link.h"

#include <QSet>

namespace orvat {

std::optional<qint64> creatorChatUserIdFromRoute(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Surrounding spaces are accepted. Empty text fails the parse, while "-5" passes here as -5
    // and is only refused later by creatorFriendActionsUserId.
    bool ok = false;
    const qint64 id = text->trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

std::optional<qint64> creatorUserIdOf(const CreatorDetail *detail,
                                      std::optional<qint64> routeChatUserId)
{
    if (detail && detail->userId)
        return detail->userId;
    return routeChatUserId;
}

bool isOwnCreatorHomepage(const CreatorDetail &detail, qint64 creatorId,
                          const std::optional<QString> &viewerCreatorId)
{
    if (detail.isOwner)
        return true;
    return viewerCreatorId && viewerCreatorId->trimmed() == QString::number(creatorId);
}

std::optional<qint64> creatorFriendActionsUserId(const CreatorFriendActionsInput &input)
{
    const std::optional<qint64> userId = creatorUserIdOf(input.detail, input.routeChatUserId);
    // creatorUserIdOf accepts a null detail, so a route id alone gets this far. Friend actions
    // still wait for the detail, because ownership cannot be judged without it.
    if (!userId || *userId <= 0 || input.preview || !input.detail)
        return std::nullopt;
    if (input.detail->summary.id != input.creatorId)
        return std::nullopt;
    if (isOwnCreatorHomepage(*input.detail, input.creatorId, input.viewerCreatorId))
        return std::nullopt;
    return userId;
}

std::optional<QUrl> creatorContactAddress(const QString &handle)
{
    return outsideWebLink(handle);
}

QString creatorTileTimeLabel(const std::optional<QDateTime> &at, const QDateTime &now)
{
    if (!at || !at->isValid() || !now.isValid())
        return QStringLiteral("刚刚");
    // Elapsed time decides, not the calendar: 90 seconds gives "1分钟前", 30 hours "昨天" and 50 hours
    // "2天前". A time in the future gives negative seconds and so reads "刚刚".
    const qint64 seconds = at->secsTo(now);
    if (seconds < 60)
        return QStringLiteral("刚刚");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral("分钟前");
    if (seconds < 86400)
        return QString::number(seconds / 3600) + QStringLiteral("小时前");
    if (seconds < 2 * 86400)
        return QStringLiteral("昨天");
    if (seconds < 7 * 86400)
        return QString::number(seconds / 86400) + QStringLiteral("天前");
    const QDate local = at->toLocalTime().date();
    return QString::number(local.month()) + QStringLiteral("月") + QString::number(local.day()) +
           QStringLiteral("日");
}

QString creatorStartMonthLabel(const std::optional<QDateTime> &startedAt)
{
    if (!startedAt || !startedAt->isValid())
        return QStringLiteral("待补充");
    const QDate local = startedAt->toLocalTime().date();
    return QString::number(local.year()) + QLatin1Char('.') +
           QStringLiteral("%1").arg(local.month(), 2, 10, QLatin1Char('0'));
}

QString creatorPostText(const FeedPost &post)
{
    // Text made only of spaces counts as missing, so the next candidate is tried.
    for (const QString *text : {&post.content, &post.contentPreview, &post.title}) {
        if (!text->trimmed().isEmpty())
            return text->trimmed();
    }
    return QStringLiteral("这个动态暂时没有文字内容");
}

QList<FeedPost> creatorPostsWithoutPinned(const PagedPostList &posts,
                                          const QList<CreatorPinnedWork> &pinned)
{
    QSet<qint64> pinnedIds;
    for (const CreatorPinnedWork &work : pinned)
        pinnedIds.insert(work.postId);
    QList<FeedPost> out;
    out.reserve(posts.size());
    for (const FeedPost &post : posts) {
        if (!pinnedIds.contains(post.id))
            out.append(post);
    }
    return out;
}

std::optional<CreatorCommunityRef> creatorCommunityOf(const CreatorDetail &detail)
{
    CreatorCommunityRef ref;
    if (detail.entryCommunity) {
        ref.id = detail.entryCommunity->id;
        ref.name = detail.entryCommunity->name;
    } else if (!detail.communities.isEmpty()) {
        ref.id = detail.communities.first().id;
        ref.name = detail.communities.first().name;
    } else {
        return std::nullopt;
    }
    if (ref.name.isEmpty())
        ref.name = QStringLiteral("社区");
    // The entry community's own counts are not read here. They come from the list entry with the
    // same id, and without one both stay unset.
    for (const CreatorCommunity &community : detail.communities) {
        if (community.id == ref.id) {
            ref.memberCount = community.memberCount;
            ref.postCount = community.postCount;
            break;
        }
    }
    return ref;
}

CreatorListFooter creatorListFooter(bool shownEmpty, bool hasMore, bool loadingMore,
                                    bool loadFailed)
{
    // A failure matters only while another page is due, and loading is tested first so that a
    // running retry hides the earlier failure. An empty list with more pages still gets a footer.
    if (hasMore) {
        if (loadingMore)
            return CreatorListFooter::loading;
        return loadFailed ? CreatorListFooter::failed : CreatorListFooter::more;
    }
    return shownEmpty ? CreatorListFooter::none : CreatorListFooter::end;
}

} // namespace orvat
