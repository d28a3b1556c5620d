/*
 * Serves the comments of posts: pages of roots or of one root's replies, the place of a single
 * comment, new comments and like switches. addCommentRoutes binds one shared CommentRoutes to the
 * router, and its handlers read and change the comment store in the content world. Comments are
 * sent back through commentJson, which also nests the first replies of a root. A cursor is read
 * under the same scope string it was encoded with, so the reply cursor embedded in a root carries
 * on in the `parent_id` form of the list.
 */
#include "content/content_requests.h"
#include "content/post_json.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "account/user_json.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"

namespace orvat::standin {

namespace {
constexpr int kCommentPage = 20;
constexpr int kMaxCommentPage = 50;
// Replies nested under each root in a list. The rest are paged with `parent_id` from the root's
// replies_next_cursor.
constexpr int kEmbeddedReplies = 3;
// Counted in UTF-16 units, as the client counts what it lets through.
constexpr qsizetype kMaxCommentLength = 1000;

// Both the reply list and the replies embedded in a root take their scope from here; if the two
// differed, an embedded cursor could not be continued. Root 7 gives "replies:7".
QString repliesScope(qint64 rootId)
{
    return QStringLiteral("replies:%1").arg(rootId);
}

// Keeps no state of its own, only a reference to the context. The handlers are const, yet create
// and like change the world through that reference.
class CommentRoutes
{
public:
    explicit CommentRoutes(EndpointContext &context)
        : m(context)
    {}

    // Roots newest first, each with its first replies and their cursor; or,
    // with `parent_id`, the replies of that root oldest first.
    Reply list(const RouteContext &route) const
    {
        const qint64 viewer = route.auth().userId;
        const PostRecord post = visiblePost(m.world, pathId(route.params.value(0)), viewer);
        const auto parentId = queryId(route.request, QStringLiteral("parent_id"), false);
        // Without a limit the page holds 20; a given one goes through queryLimit with 50 as its
        // bound.
        const int limit = route.request.queryValue(QStringLiteral("limit"))
                              ? queryLimit(route.request, kMaxCommentPage)
                              : kCommentPage;
        ContentCursors &cursors = m.world.content.cursors;
        OrderedJson items = OrderedJson::array();
        OrderedJson data = OrderedJson::object();
        if (parentId) {
            // The parent has to be a root of this very post. The id of a reply, or of a comment
            // under another post, is answered like an unknown one. Visibility is not asked for, so
            // the thread of a root whose text is withheld can still be paged.
            const auto parent = m.world.content.comments.find(*parentId);
            if (!parent || parent->postId != post.id || !parent->isRoot())
                throw ApiError::notFound(QStringLiteral("评论不存在"));
            const QString scope = repliesScope(parent->id);
            // Without a cursor the fallback is an empty key list, which starts at the oldest
            // reply.
            const auto after = cursors.fromQuery(route.request, scope, 2);
            const auto page = m.world.content.comments.replies(
                parent->id, after.value_or(QList<qint64>()), limit);
            for (const CommentRecord &reply : page.items)
                items.push_back(commentJson(reply, viewer));
            data["items"] = items;
            data["next_cursor"] = nextCursor(page, scope);
            data["has_more"] = page.hasMore;
        } else {
            // The post id is part of the scope, so each post has its own root cursors: post 12
            // gives "comments:12".
            const QString scope = QStringLiteral("comments:%1").arg(post.id);
            const auto after = cursors.fromQuery(route.request, scope, 2);
            const auto page =
                m.world.content.comments.roots(post.id, after.value_or(QList<qint64>()), limit);
            for (const CommentRecord &root : page.items)
                items.push_back(commentJson(root, viewer));
            data["items"] = items;
            data["next_cursor"] = nextCursor(page, scope);
            data["has_more"] = page.hasMore;
        }
        // The count is the one held by the post, not the number of items on this page.
        data["comment_count"] = post.commentCount;
        answerCommentPresentation(route.request, data);
        return Reply::data(data);
    }

    // Where a comment sits, to open the post at it: its root and itself.
    Reply context(const RouteContext &route) const
    {
        const qint64 viewer = route.auth().userId;
        const PostRecord post = visiblePost(m.world, pathId(route.params.value(0)), viewer);
        const auto target = m.world.content.comments.find(pathId(route.params.value(1)));
        OrderedJson data = OrderedJson::object();
        // Fills the same four keys as the successful answer, so an unavailable comment is ordinary
        // data with a reason and not an error. It writes into the `data` declared above, which it
        // captures by reference.
        const auto unavailable = [&](const QString &reason) {
            data["available"] = false;
            data["root_comment"] = nullptr;
            data["target_comment"] = nullptr;
            data["reason"] = toStdString(reason);
            return Reply::data(data);
        };
        // A comment of another post counts as not found, which keeps the path's post and comment
        // consistent.
        if (!target || target->postId != post.id)
            return unavailable(QStringLiteral("not_found"));
        // A state other than "published" is itself the reason. A comment that is hidden although
        // its state still says "published" is reported as "deleted".
        if (!target->isVisible())
            return unavailable(target->presentationState != QLatin1String("published")
                                   ? target->presentationState
                                   : QStringLiteral("deleted"));
        // For a root both answers are the same comment. The dereference relies on a comment that
        // is not a root having a parentId.
        const auto root =
            target->isRoot() ? target : m.world.content.comments.find(*target->parentId);
        // A reply may be visible while its root is not; it then has no thread to open in, so
        // neither comment is sent.
        if (!root || !root->isVisible())
            return unavailable(QStringLiteral("root_unavailable"));
        data["available"] = true;
        // The root carries only its first three replies, so the target is sent on its own as well
        // and need not be among them.
        data["root_comment"] = commentJson(*root, viewer);
        data["target_comment"] = commentJson(*target, viewer);
        data["reason"] = nullptr;
        return Reply::data(data);
    }

    // {content, reply_to_comment_id?}; a repeated "Idempotency-Key" answers
    // the comment the first request made.
    Reply create(const RouteContext &route) const
    {
        const qint64 userId = route.auth().userId;
        IdempotentRequest idempotent(m.world, route);
        // Replaying comes before the post and body checks, so a repeat gets its first answer even
        // if the post can no longer be seen, and no second comment is added.
        if (auto replayed = idempotent.replay())
            return *replayed;
        const PostRecord post = visiblePost(m.world, pathId(route.params.value(0)), userId);
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        // Unknown keys are refused by name, not ignored: a body with "parent_id" fails on that key
        // even if its content is fine.
        for (const auto &[key, value] : body.items()) {
            if (key != "content" && key != "reply_to_comment_id")
                throw fields.invalid(key.c_str());
        }
        // The pointer stays null when the key is missing, so a missing and a non-string content
        // end in the same error.
        const Json *content = body.contains("content") ? &body.at("content") : nullptr;
        if (!content || !content->is_string())
            throw fields.invalid("content");
        // Trimming comes before both the length check and storing: "  hi  " is kept as "hi" with
        // length 2, and text made of spaces alone counts as empty. An emoji outside the basic
        // plane takes 2 of the 1000 units.
        const QString text = toQString(content->get<std::string>()).trimmed();
        if (text.isEmpty() || text.size() > kMaxCommentLength)
            throw ApiError::invalidParameter(QStringLiteral("评论内容需为 1 到 1000 个字"));

        CommentRecord comment;
        comment.postId = post.id;
        comment.authorUserId = userId;
        comment.content = text;
        comment.createdAt = m.now();
        // An explicit null means the same as leaving the key out: the comment becomes a root.
        if (body.contains("reply_to_comment_id") && !body.at("reply_to_comment_id").is_null()) {
            const Json &replyTo = body.at("reply_to_comment_id");
            // Only a JSON integer from 1 up passes; "3" and 3.0 are both refused.
            if (!replyTo.is_number_integer() || replyTo.get<qint64>() < 1)
                throw fields.invalid("reply_to_comment_id");
            const auto answered = m.world.content.comments.find(replyTo.get<qint64>());
            if (!answered || answered->postId != post.id)
                throw ApiError::notFound(QStringLiteral("回复的评论不存在"));
            // An answered comment that exists but is no longer shown is a conflict, apart from the
            // 404 for one that is not in this post.
            if (!answered->isVisible())
                throw ApiError(409, 40901, QStringLiteral("该评论已不可回复"));
            // Two levels: a reply to a reply joins its root's thread.
            comment.parentId = answered->parentId.value_or(answered->id);
            // Answering reply 9 of root 4 stores parentId 4 and replyToCommentId 9. Answering root
            // 4 itself stores parentId 4 alone, as the parent already says who is answered.
            if (!answered->isRoot())
                comment.replyToCommentId = answered->id;
        }
        const qint64 id = m.world.content.comments.add(comment);
        // Reads the comment back by its new id, because the local record was not given one.
        return idempotent.answer(commentJson(*m.world.content.comments.find(id), userId), m.now());
    }

    // PUT and DELETE share this handler and differ only in `liked`.
    Reply like(const RouteContext &route, bool liked) const
    {
        const qint64 userId = route.auth().userId;
        const auto comment = m.world.content.comments.find(pathId(route.params.value(0)));
        if (!comment || !comment->isVisible())
            throw ApiError::notFound(QStringLiteral("评论不存在或已删除"));
        // Called for its check alone, with the result dropped: a comment can't be liked through a
        // post the account may not see.
        visiblePost(m.world, comment->postId, userId);
        const bool changed = m.world.content.comments.setLiked(comment->id, userId, liked, m.now());
        // Looked up again after the switch, so the count does not come from the record found
        // before it.
        const qint64 count = m.world.content.comments.find(comment->id)->likeCount;
        return Reply::data(likeAnswer("comment_id", comment->id, liked, changed, count,
                                      m.world.content.likeProjectionPending));
    }

private:
    // Gives JSON null on the last page; otherwise the page's next keys, encoded under the scope
    // the following request will be read with.
    OrderedJson nextCursor(const ContentComments::Page &page, const QString &scope) const
    {
        return page.hasMore
                   ? OrderedJson(toStdString(m.world.content.cursors.encode(scope, page.next)))
                   : OrderedJson();
    }

    // A comment no longer shown keeps its place and its state, not its text.
    OrderedJson commentJson(const CommentRecord &c, qint64 viewer) const
    {
        OrderedJson json = OrderedJson::object();
        json["id"] = c.id;
        json["post_id"] = c.postId;
        json["author"] = contentAuthorJson(m.world, c.authorUserId, m.origin());
        // Hidden text becomes null, while author, counts and states are still sent so that the
        // client can draw a placeholder.
        json["content"] = c.isVisible() ? OrderedJson(toStdString(c.content)) : OrderedJson();
        json["like_count"] = c.likeCount;
        json["reply_count"] = c.replyCount;
        OrderedJson viewerJson = OrderedJson::object();
        viewerJson["is_liked"] = m.world.content.comments.isLiked(c.id, viewer);
        json["viewer"] = viewerJson;
        json["created_at"] = isoUtc(c.createdAt);
        json["status"] = toStdString(c.status);
        json["presentation_state"] = toStdString(c.presentationState);
        json["parent_id"] = c.parentId ? OrderedJson(*c.parentId) : OrderedJson();
        json["reply_to_comment_id"] =
            c.replyToCommentId ? OrderedJson(*c.replyToCommentId) : OrderedJson();
        // The answered author is found through the answered comment, whether or not that is still
        // shown. If it can't be found, reply_to_author is null.
        const auto answered =
            c.replyToCommentId ? m.world.content.comments.find(*c.replyToCommentId) : std::nullopt;
        json["reply_to_author"] =
            answered ? contentAuthorJson(m.world, answered->authorUserId, m.origin())
                     : OrderedJson();
        OrderedJson replies = OrderedJson::array();
        // Nesting stops after one level: the replies fetched here are not roots, so their own call
        // takes the other branch.
        if (c.isRoot()) {
            const auto page = m.world.content.comments.replies(c.id, {}, kEmbeddedReplies);
            for (const CommentRecord &reply : page.items)
                replies.push_back(commentJson(reply, viewer));
            json["replies"] = replies;
            json["replies_next_cursor"] = nextCursor(page, repliesScope(c.id));
            json["replies_has_more"] = page.hasMore;
        } else {
            // Replies send the same three keys with empty values, so roots and replies have one
            // shape.
            json["replies"] = replies;
            json["replies_next_cursor"] = nullptr;
            json["replies_has_more"] = false;
        }
        return json;
    }

    // Not owned; it has to outlive the handlers.
    EndpointContext &m;
};
} // namespace

// Each handler captures the shared pointer, which keeps the routes alive after this function
// returns. Signed-in access is needed because all four handlers read route.auth().
void addCommentRoutes(Router &router, EndpointContext &context)
{
    auto routes = std::make_shared<CommentRoutes>(context);
    router.add("GET", QStringLiteral("/api/v2/posts/{id}/comments"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->list(route); });
    router.add("GET", QStringLiteral("/api/v2/posts/{id}/comments/{comment}/context"),
               Access::SignedIn,
               [routes](const RouteContext &route) { return routes->context(route); });
    router.add("POST", QStringLiteral("/api/v1/posts/{id}/comments"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->create(route); });
    router.add("PUT", QStringLiteral("/api/v1/comments/{id}/like"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->like(route, true); });
    router.add("DELETE", QStringLiteral("/api/v1/comments/{id}/like"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->like(route, false); });
}

} // namespace orvat::standin
