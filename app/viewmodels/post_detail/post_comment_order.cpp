/*
 * Orders a post's comments, folds fresh copies into listed ones, and works out the labels and
 * notices shown around them. Sorting and insertion compare the same pair, timestamp then id, so
 * the result of sortRootComments can go to insertRootComments, whose binary search relies on that
 * order. mergeRootComment passes the combined replies through sortReplies, and threadActions
 * counts against the same two previews that shownReplies returns. The functions keep no state
 * between calls: they return new values and leave their arguments unchanged.
 */
#include "post_comment_order.h"

#include <QHash>
#include <algorithm>
#include <optional>
#include <vector>

namespace orvat {

namespace {

enum class Order { newestFirst, oldestFirst };

// The index leads back to the source comment, so a sort moves these small keys and copies each
// kept comment once, at the end.
struct SortKey
{
    qint64 timestamp;
    qint64 id;
    qsizetype index;
};

// Keys are read once: a time's conversion is the costly part of a sort.
QList<CommentItem> sortComments(const QList<CommentItem> &comments, Order order)
{
    std::vector<SortKey> keys;
    keys.reserve(static_cast<size_t>(comments.size()));
    // Maps an id to its position in keys, not in comments; the two differ after the first
    // duplicate.
    QHash<qint64, size_t> slotOfId;
    slotOfId.reserve(comments.size());
    for (qsizetype i = 0; i < comments.size(); ++i) {
        const CommentItem &comment = comments.at(i);
        const SortKey key{commentTimestamp(comment), comment.id, i};
        const auto found = slotOfId.constFind(comment.id);
        if (found != slotOfId.cend()) {
            // The later copy takes over the slot of the earlier one: ids 7, 8, 7 leave two keys,
            // and the one for 7 has index 2.
            keys[*found] = key;
        } else {
            slotOfId.insert(comment.id, keys.size());
            keys.push_back(key);
        }
    }
    if (order == Order::newestFirst) {
        // Ids are unique by now, so no two keys tie and the unstable std::sort still has only one
        // possible result.
        std::sort(keys.begin(), keys.end(), [](const SortKey &a, const SortKey &b) {
            return a.timestamp != b.timestamp ? a.timestamp > b.timestamp : a.id > b.id;
        });
    } else {
        std::sort(keys.begin(), keys.end(), [](const SortKey &a, const SortKey &b) {
            return a.timestamp != b.timestamp ? a.timestamp < b.timestamp : a.id < b.id;
        });
    }
    QList<CommentItem> sorted;
    sorted.reserve(static_cast<qsizetype>(keys.size()));
    for (const SortKey &key : keys)
        sorted.append(comments.at(key.index));
    return sorted;
}

const QString kTemporarilyHidden = QStringLiteral("temporarily_hidden");
const QString kPlatformRemoved = QStringLiteral("platform_removed");
const QString kAuthorDeleted = QStringLiteral("author_deleted");

} // namespace

qint64 commentTimestamp(const CommentItem &comment)
{
    if (!comment.createdAt || !comment.createdAt->isValid())
        return -1;
    // Precision stays at milliseconds, so comments written within the same millisecond tie here
    // and are ordered by id.
    return comment.createdAt->toMSecsSinceEpoch() * 1000;
}

QList<CommentItem> sortRootComments(const QList<CommentItem> &comments)
{
    return sortComments(comments, Order::newestFirst);
}

QList<CommentItem> insertRootComments(const QList<CommentItem> &sorted,
                                      const QList<CommentItem> &incoming)
{
    // Sorting first collapses duplicates within incoming and lets the position in sorted move only
    // forward below.
    const QList<CommentItem> added = sortRootComments(incoming);
    // Remembers converted times by index, so a root probed by several searches is converted once.
    std::vector<std::optional<qint64>> times(static_cast<size_t>(sorted.size()));
    const auto timeAt = [&](qsizetype i) {
        std::optional<qint64> &time = times[static_cast<size_t>(i)];
        if (!time)
            time = commentTimestamp(sorted.at(i));
        return *time;
    };
    QList<CommentItem> merged;
    merged.reserve(sorted.size() + added.size());
    // Listed roots before this index are already in merged.
    qsizetype from = 0;
    for (const CommentItem &comment : added) {
        const qint64 time = commentTimestamp(comment);
        // The first listed root that comes after this one.
        qsizetype low = from;
        qsizetype high = sorted.size();
        // With listed times 50, 40, 20 and a new 30, mid 1 (40) moves low to 2, then mid 2 (20)
        // moves high to 2: the new root goes between 40 and 20.
        while (low < high) {
            const qsizetype mid = low + (high - low) / 2;
            const qint64 listed = timeAt(mid);
            const bool listedFirst =
                listed != time ? listed > time : sorted.at(mid).id > comment.id;
            if (listedFirst)
                low = mid + 1;
            else
                high = mid;
        }
        // Leaves from at low, where the next search starts, since the next added root sorts after
        // this one.
        for (; from < low; ++from)
            merged.append(sorted.at(from));
        merged.append(comment);
    }
    for (; from < sorted.size(); ++from)
        merged.append(sorted.at(from));
    return merged;
}

QList<CommentItem> sortReplies(const QList<CommentItem> &replies)
{
    return sortComments(replies, Order::oldestFirst);
}

CommentItem mergeRootComment(const CommentItem &existing, const CommentItem &incoming)
{
    QList<CommentItem> replies = existing.replies;
    for (const CommentItem &reply : incoming.replies) {
        const auto found = std::find_if(replies.begin(), replies.end(),
                                        [&](const CommentItem &r) { return r.id == reply.id; });
        // Replacing in place or appending makes no difference to the order, as sortReplies runs on
        // the result.
        if (found != replies.end())
            *found = reply;
        else
            replies.append(reply);
    }
    // Fields not named here come from incoming. The paging fields stay with the listed replies
    // they were reached by, and counts of 5 and 3 give 5.
    return incoming.copyWith({
        .replies = sortReplies(replies),
        .repliesHasMore = existing.repliesHasMore,
        .repliesNextCursor = existing.repliesNextCursor,
        .replyCount = std::max(existing.replyCount, incoming.replyCount),
    });
}

bool isShownAsContent(const CommentItem &comment)
{
    return !comment.isDeleted || comment.presentationState == kTemporarilyHidden;
}

QList<CommentItem> shownReplies(const CommentItem &root, bool expanded)
{
    return expanded ? root.replies : root.replies.mid(0, 2);
}

QList<ThreadAction> threadActions(const CommentItem &root, bool expanded, bool loadingReplies,
                                  bool replyError)
{
    QList<ThreadAction> actions;
    if (!expanded) {
        if (!root.repliesHasMore && root.replies.size() <= 2)
            return actions;
        // Must take as many replies as shownReplies does when collapsed, or the number in the
        // label drifts from what is on screen.
        const QList<CommentItem> previews = root.replies.mid(0, 2);
        const qint64 shown = std::count_if(previews.cbegin(), previews.cend(), isShownAsContent);
        // A replyCount of 5 with two previews, one of them shown only as a deletion notice, gives
        // 5 - 1 = 4. The floor of 0 covers a count smaller than the previews shown.
        const qint64 hidden = std::max<qint64>(0, root.replyCount - shown);
        actions.append({ThreadActionKind::expandReplies,
                        hidden > 0 ? QStringLiteral("展开 %1 条回复").arg(hidden)
                                   : QStringLiteral("展开更多回复")});
        return actions;
    }
    // At most one of these three precedes the collapse action: loading hides an earlier error, and
    // an error hides the request for more.
    if (loadingReplies)
        actions.append({ThreadActionKind::loadingReplies, QString()});
    else if (replyError)
        actions.append({ThreadActionKind::retryReplies, QStringLiteral("加载失败，点击重试")});
    else if (root.repliesHasMore)
        actions.append({ThreadActionKind::moreReplies, QStringLiteral("展开更多回复")});
    actions.append({ThreadActionKind::collapse, QStringLiteral("收起")});
    return actions;
}

CommentNoticeGroup deletedCommentNoticeGroup(const CommentItem &comment)
{
    if (comment.presentationState == kTemporarilyHidden)
        return CommentNoticeGroup::temporarilyHidden;
    if (comment.presentationState == kPlatformRemoved)
        return CommentNoticeGroup::platformRemoved;
    // Author-deleted, unknown and absent states all end here, although deletedCommentNotice words
    // them differently.
    return CommentNoticeGroup::other;
}

QString deletedCommentNotice(const CommentItem &comment)
{
    QString wording;
    // The absent state has to be handled first, because the branches below dereference it.
    if (!comment.presentationState)
        wording = QStringLiteral("该评论已删除");
    else if (*comment.presentationState == kTemporarilyHidden)
        wording = QStringLiteral("该评论暂不可见，等待平台审核");
    else if (*comment.presentationState == kPlatformRemoved)
        wording = QStringLiteral("该评论因违规已移除");
    else if (*comment.presentationState == kAuthorDeleted)
        wording = QStringLiteral("该评论已由作者删除");
    else
        wording = QStringLiteral("该评论暂不可见");
    return QStringLiteral("系统提示：") + wording;
}

ReplyPrefix replyPrefix(const QString &answeredName)
{
    const QString lead = QStringLiteral("回复 ");
    const QString mention = QStringLiteral("@") + answeredName;
    // Offsets count UTF-16 units: for the name "Ann" the highlight starts at 3 and is 4 long,
    // covering "@Ann" without the colon.
    return {lead + mention + QStringLiteral("："), static_cast<int>(lead.size()),
            static_cast<int>(mention.size())};
}

} // namespace orvat
