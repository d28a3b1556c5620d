/*
 * Converts post drafts to and from JSON and derives the storage key of the composer they belong
 * to. Writing puts in every key, with null for an absent value; reading is equally strict, so a
 * missing key is an error even where null is allowed. The small readers at the top do the type
 * checks and throw on the first mismatch, so a caller gets a complete draft or an exception. A key
 * renamed in a toJson must be renamed in its fromJson as well.
 */
#include "post_draft.h"

#include "app/config/app_config.h"
#include "app/core/errors/format_exception.h"
#include "framework/crypto/base64.h"
#include "framework/crypto/sha256.h"

namespace orvat {

namespace {

OrderedJson optionalInteger(const std::optional<qint64> &value)
{
    return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

OrderedJson optionalText(const std::optional<QString> &value)
{
    return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

// Being noreturn, it lets the readers below use a value straight after their check without a
// return in the failing branch.
[[noreturn]] void wrongType(const char *key)
{
    throw FormatException(QStringLiteral("草稿字段类型错误: ") + QString::fromLatin1(key));
}

// The result refers into `json`, so `json` must outlive it.
const OrderedJson &field(const OrderedJson &json, const char *key)
{
    if (!json.is_object())
        wrongType(key);
    const auto found = json.find(key);
    if (found == json.end())
        wrongType(key);
    return *found;
}

QString text(const OrderedJson &json, const char *key)
{
    const OrderedJson &value = field(json, key);
    if (!value.is_string())
        wrongType(key);
    return toQString(value.get<std::string>());
}

std::optional<QString> textOrNull(const OrderedJson &json, const char *key)
{
    const OrderedJson &value = field(json, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        wrongType(key);
    return toQString(value.get<std::string>());
}

// A number written as 3.0 is a floating-point value to the JSON library and is refused, as is the
// string "3".
qint64 integer(const OrderedJson &json, const char *key)
{
    const OrderedJson &value = field(json, key);
    if (!value.is_number_integer())
        wrongType(key);
    return value.is_number_unsigned() ? qint64(value.get<quint64>()) : value.get<qint64>();
}

std::optional<qint64> integerOrNull(const OrderedJson &json, const char *key)
{
    // Null is handled first because integer would reject it.
    if (field(json, key).is_null())
        return std::nullopt;
    return integer(json, key);
}

const OrderedJson &list(const OrderedJson &json, const char *key)
{
    const OrderedJson &value = field(json, key);
    if (!value.is_array())
        wrongType(key);
    return value;
}

} // namespace

PostDraftScope PostDraftScope::forBuild(QString accountId, QString postType,
                                        std::optional<qint64> communityId,
                                        std::optional<qint64> activityId,
                                        std::optional<qint64> activityTopicId)
{
    // Only the account id is trimmed, so " 42 " and "42" share a scope; the post type is taken as
    // given.
    return {accountId.trimmed(), AppConfig::environment(), AppConfig::apiBaseUrl(), postType,
            communityId,         activityId,              activityTopicId};
}

QString PostDraftScope::storageKey() const
{
    // Absent ids keep their position as null: community 5 alone ends in 5,null,null and activity 5
    // alone in null,5,null, so their keys differ. Reordering or adding a part changes the hash,
    // and drafts stored under the old key would no longer be found.
    OrderedJson parts = OrderedJson::array();
    parts.push_back(accountId);
    parts.push_back(environment);
    parts.push_back(apiBaseUrl);
    parts.push_back(postType);
    parts.push_back(optionalInteger(communityId));
    parts.push_back(optionalInteger(activityId));
    parts.push_back(optionalInteger(activityTopicId));
    return Sha256::hex(toJsonBytes(parts));
}

OrderedJson PostDraftTopic::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = id;
    json["name"] = name;
    return json;
}

PostDraftTopic PostDraftTopic::fromJson(const OrderedJson &json)
{
    return {integer(json, "id"), text(json, "name")};
}

OrderedJson PostDraftImage::toJson() const
{
    OrderedJson json = OrderedJson::object();
    // JSON strings hold text, so the raw bytes are written as Base64, which takes four characters
    // for three bytes.
    json["bytes"] = Base64::encode(bytes);
    json["file_name"] = fileName;
    json["mime_type"] = mimeType;
    json["asset_id"] = optionalText(assetId);
    return json;
}

PostDraftImage PostDraftImage::fromJson(const OrderedJson &json)
{
    const std::optional<QByteArray> bytes = Base64::decode(text(json, "bytes"));
    // Text that does not decode and text that decodes to nothing are reported by different
    // messages.
    if (!bytes)
        throw FormatException(QStringLiteral("草稿图片无法解码"));
    if (bytes->isEmpty())
        throw FormatException(QStringLiteral("草稿图片为空"));
    return {*bytes, text(json, "file_name"), text(json, "mime_type"),
            textOrNull(json, "asset_id")};
}

OrderedJson PostDraft::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["content"] = content;
    OrderedJson imageList = OrderedJson::array();
    for (const PostDraftImage &image : images)
        imageList.push_back(image.toJson());
    json["images"] = std::move(imageList);
    OrderedJson topicList = OrderedJson::array();
    for (const PostDraftTopic &topic : topics)
        topicList.push_back(topic.toJson());
    json["topics"] = std::move(topicList);
    json["community_id"] = optionalInteger(communityId);
    json["community_name"] = optionalText(communityName);
    json["location_text"] = optionalText(locationText);
    json["show_location"] = showLocation;
    return json;
}

PostDraft PostDraft::fromJson(const OrderedJson &json)
{
    PostDraft draft;
    draft.content = text(json, "content");
    // Nine entries pass and a tenth makes the whole draft fail; the list is not cut short.
    const OrderedJson &imageList = list(json, "images");
    // Counted before decoding: nine photos are already tens of MB.
    if (imageList.size() > std::size_t(maxImages))
        throw FormatException(QStringLiteral("草稿超出发布限制"));
    for (const OrderedJson &image : imageList) {
        // Without this check a wrong element would be reported under "bytes", the first field read
        // from it, instead of "images".
        if (!image.is_object())
            wrongType("images");
        draft.images.append(PostDraftImage::fromJson(image));
    }
    for (const OrderedJson &topic : list(json, "topics")) {
        if (!topic.is_object())
            wrongType("topics");
        draft.topics.append(PostDraftTopic::fromJson(topic));
    }
    // The id and the name are read independently, so a draft may carry one without the other.
    draft.communityId = integerOrNull(json, "community_id");
    draft.communityName = textOrNull(json, "community_name");
    draft.locationText = textOrNull(json, "location_text");
    // The key is required here as well: the default of true in the struct does not stand in for a
    // missing value.
    const OrderedJson &show = field(json, "show_location");
    if (!show.is_boolean())
        wrongType("show_location");
    draft.showLocation = show.get<bool>();
    return draft;
}

} // namespace orvat
