/*
 * Decodes a comment's place in its thread: the available flag decides whether the root and target
 * are read at all, each through CommentItem::fromJson.
 */
#include "comment_context.h"

#include "app/models/feed/feed_json_readers.h"

namespace orvat {

using namespace feedjson;

namespace {
// An absent key or a value that is no object gives no comment, so either one can be empty even
// when the context is available.
std::optional<CommentItem> commentAt(const Json &data, const char *key)
{
    const Json *value = member(data, key);
    if (!value || !value->is_object())
        return std::nullopt;
    return CommentItem::fromJson(*value);
}
} // namespace

CommentContext CommentContext::fromJson(const Json &data)
{
    CommentContext context;
    context.available = readBool(member(data, "available"));
    if (context.available) {
        context.rootComment = commentAt(data, "root_comment");
        context.targetComment = commentAt(data, "target_comment");
    }
    return context;
}

} // namespace orvat
