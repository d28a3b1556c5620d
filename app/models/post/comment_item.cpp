/*
 * Turns a JSON comment into a CommentItem and makes changed copies of one. fromJson and repliesOf
 * call each other, so replies are decoded as deep as the JSON nests them, and a malformed list at
 * any level fails the whole comment. copyWith works on a copy and leaves the original as it was.
 */
#include "comment_item.h"

#include "app/core/errors/format_exception.h"
#include "app/models/feed/feed_json_readers.h"
#include "app/utils/post_response_time.h"

namespace orvat {

using namespace feedjson;

namespace {

QList<CommentItem> repliesOf(const Json *replies)
{
    QList<CommentItem> decoded;
    if (!replies || replies->is_null())
        return decoded;
    if (!replies->is_array())
        throw FormatException(QStringLiteral("评论的 replies 不是列表"));
    decoded.reserve(replies->size());
    for (const Json &element : *replies) {
        // Elements that are no objects are skipped without an error, so the result can be shorter
        // than the JSON list.
        if (element.is_object())
            decoded.append(CommentItem::fromJson(element));
    }
    return decoded;
}

} // namespace

CommentItem CommentItem::fromJson(const Json &data)
{
    CommentItem comment;
    comment.id = readInt(member(data, "id"));
    comment.author = FeedAuthor::fromJson(readObject(member(data, "author")));
    comment.content = readText(member(data, "content"), comment.content);
    comment.likeCount = readInt(member(data, "like_count"));
    comment.replyCount = readInt(member(data, "reply_count"));
    // The viewer's flag wins over the top-level one: viewer false with top-level true gives false.
    // Only an absent or null viewer flag falls back.
    const Json *viewerLiked = member(readObject(member(data, "viewer")), "is_liked");
    comment.isLiked =
        readBool(viewerLiked && !viewerLiked->is_null() ? viewerLiked : member(data, "is_liked"));
    comment.createdAt = postResponseTime(data, "created_at");
    const Json *state = member(data, "presentation_state");
    if (state && !state->is_null())
        comment.presentationState = jsonValueText(*state);
    // Reads presentationState, so it must come after that is set. "temporarily_hidden" marks the
    // comment deleted even when its status does not; having no state marks nothing.
    comment.isDeleted =
        readText(member(data, "status")) == QLatin1String("deleted") ||
        readBool(member(data, "is_deleted")) ||
        (comment.presentationState && *comment.presentationState != QLatin1String("published"));
    comment.parentId = readNullableInt(member(data, "parent_id"));
    comment.replyToCommentId = readNullableInt(member(data, "reply_to_comment_id"));
    if (const Json *replyTo = member(data, "reply_to_author"); replyTo && replyTo->is_object())
        comment.replyToAuthor = FeedAuthor::fromJson(*replyTo);
    comment.replies = repliesOf(member(data, "replies"));
    comment.repliesNextCursor = readStringOrNull(member(data, "replies_next_cursor"));
    comment.repliesHasMore = readBool(member(data, "replies_has_more"));
    return comment;
}

CommentItem CommentItem::copyWith(const CommentItemChanges &changes) const
{
    CommentItem next = *this;
    // Presence decides here, not the value, so a given false still replaces true.
    next.isLiked = changes.isLiked.value_or(isLiked);
    next.likeCount = changes.likeCount.value_or(likeCount);
    if (changes.replies)
        next.replies = *changes.replies;
    next.repliesHasMore = changes.repliesHasMore.value_or(repliesHasMore);
    if (changes.repliesNextCursor)
        next.repliesNextCursor = *changes.repliesNextCursor;
    next.replyCount = changes.replyCount.value_or(replyCount);
    return next;
}

} // namespace orvat
