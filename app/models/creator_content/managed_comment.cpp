/*
 * Reads the posts and comments that community managers handle, the communities they pick from, and
 * the labels for removal reasons. Identifiers pass through one strict helper that throws, so an
 * item without a usable id, post or community never reaches the caller. Optional texts and times
 * become fallbacks or empty optionals instead. Reason codes are stored as received and worded only
 * when managedReasonLabel is asked.
 */
#include "managed_comment.h"

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "app/models/feed/feed_json_readers.h"

#include <QHash>

namespace orvat {

namespace {

qint64 requiredInteger(const Json &object, const char *key)
{
    const Json *value = feedjson::member(object, key);
    // Only integers and texts reach the decoder; 5.0, true and null are refused by type. A missing
    // key, a wrong type and an unparsable text all end in the same exception.
    const std::optional<qint64> parsed = value && (value->is_number_integer() || value->is_string())
                                             ? ApiDecoders::tryInteger(*value)
                                             : std::nullopt;
    if (!parsed)
        throw FormatException(QStringLiteral("%1 无效").arg(QLatin1String(key)));
    return *parsed;
}

std::optional<QDateTime> readTime(const Json &object, const char *key)
{
    const std::optional<QString> text = feedjson::readStringOrNull(feedjson::member(object, key));
    if (!text)
        return std::nullopt;
    // Unlike a bad id, a time that does not parse as ISO 8601 is only dropped, and the item is
    // kept.
    QDateTime parsed = QDateTime::fromString(text->trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

ManagedComment ManagedComment::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    ManagedComment item;
    // The type is not checked against a list. isPost() looks for exactly "post", so any other text
    // is treated as not being a post.
    item.targetType =
        feedjson::readText(feedjson::member(object, "target_type"), QStringLiteral("comment"));
    // The required fields are read in the order id, post_id, community_id, and the first bad one
    // ends the parsing.
    item.id = requiredInteger(object, "id");
    // The author's id may be missing, so it uses the nullable reader; absence has to stay distinct
    // from an id of 0.
    item.userId = feedjson::readNullableInt(feedjson::member(object, "user_id"));
    item.postId = requiredInteger(object, "post_id");
    item.communityId = requiredInteger(object, "community_id");
    item.authorName =
        feedjson::readText(feedjson::member(object, "author_name"), QStringLiteral("Sorv 用户"));
    item.content = feedjson::readStringOrNull(feedjson::member(object, "content"));
    item.replyContent = feedjson::readStringOrNull(feedjson::member(object, "reply_content"));
    item.communityName =
        feedjson::readText(feedjson::member(object, "community_name"), QStringLiteral("社区"));
    item.postTitle =
        feedjson::readText(feedjson::member(object, "post_title"), QStringLiteral("来源帖子"));
    // Only the exact word "deleted" sets the flag, and every other status text leaves the item as
    // not deleted. The deletion time and reason are read regardless of the flag.
    item.deleted =
        feedjson::readText(feedjson::member(object, "status")) == QLatin1String("deleted");
    item.createdAt = readTime(object, "created_at");
    item.deletedAt = readTime(object, "deleted_at");
    item.actorName =
        feedjson::readText(feedjson::member(object, "actor_name"), QStringLiteral("管理员"));
    item.deleteReasonCode =
        feedjson::readStringOrNull(feedjson::member(object, "delete_reason_code"));
    item.deleteReasonNote =
        feedjson::readStringOrNull(feedjson::member(object, "delete_reason_note"));
    return item;
}

ManagedCommunity ManagedCommunity::all()
{
    // isAll() looks at the id alone, so 0 has to stay reserved for this entry; the name is just
    // its label.
    return {0, QStringLiteral("全部社区")};
}

ManagedCommunity ManagedCommunity::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    ManagedCommunity community;
    // The id is required as for comments, while the name has no check and cannot make the parsing
    // throw here.
    community.id = requiredInteger(object, "id");
    community.name = feedjson::readText(feedjson::member(object, "name"));
    return community;
}

QString managedReasonLabel(const std::optional<QString> &code)
{
    // Built once, on the first call, and reused afterwards. The lookup minds case, so "spam" gives
    // "垃圾广告" but "Spam" gives the general label.
    static const QHash<QString, QString> labels{
        {QStringLiteral("spam"), QStringLiteral("垃圾广告")},
        {QStringLiteral("harassment"), QStringLiteral("骚扰辱骂")},
        {QStringLiteral("pornography"), QStringLiteral("色情低俗")},
        {QStringLiteral("violence"), QStringLiteral("暴力内容")},
        {QStringLiteral("fraud"), QStringLiteral("欺诈引流")},
        {QStringLiteral("illegal_content"), QStringLiteral("违法违规")},
        {QStringLiteral("privacy_violation"), QStringLiteral("侵犯隐私")},
        {QStringLiteral("copyright"), QStringLiteral("侵犯版权")},
        {QStringLiteral("platform_policy"), QStringLiteral("违反平台规则")},
        {QStringLiteral("other"), QStringLiteral("其他原因")},
    };
    // A missing code and an unknown one share a label, so callers cannot tell the two apart by the
    // text.
    return code ? labels.value(*code, QStringLiteral("已处理")) : QStringLiteral("已处理");
}

} // namespace orvat
