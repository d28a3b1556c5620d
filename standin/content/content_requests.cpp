/*
 * Shared steps behind the post and like requests: refusing an unknown presentation version,
 * loading a post only for a viewer who may see it, and building the answer to a like.
 */
#include "content_requests.h"

#include "http/api_error.h"
#include "world/world.h"

namespace orvat::standin {

void answerCommentPresentation(const Request &request, OrderedJson &data)
{
    const auto asked = request.queryValue(QStringLiteral("comment_presentation"));
    if (!asked)
        return;
    if (*asked != QLatin1String("v2"))
        throw ApiError::invalidParameter(QStringLiteral("查询参数 comment_presentation 无效"));
    data["comment_presentation"] = "v2";
}

PostRecord visiblePost(World &world, qint64 postId, qint64 viewerId)
{
    const auto post = world.content.posts.find(postId);
    // A held post fails here for its author too, and the error is the same as for a missing one.
    if (!post || !(post->isPublished() ||
                   (post->status == QLatin1String("hidden") && post->authorUserId == viewerId)))
        throw ApiError::notFound(QStringLiteral("帖子不存在或已删除"));
    return *post;
}

OrderedJson likeAnswer(const char *idKey, qint64 id, bool liked, bool changed, qint64 countNow,
                       bool projectionPending)
{
    OrderedJson data = OrderedJson::object();
    data[idKey] = id;
    data["is_liked"] = liked;
    data["changed"] = changed;
    qint64 count = countNow;
    // Undoes the change just counted: with countNow 5 a fresh like answers 4 and a removed one 6.
    // Without a change the count already is the earlier one.
    if (projectionPending && changed)
        count = std::max<qint64>(0, countNow + (liked ? -1 : 1));
    data["like_count"] = count;
    data["projection_pending"] = projectionPending;
    return data;
}

} // namespace orvat::standin
