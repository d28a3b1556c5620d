/*
 * Converts publication data between JSON and typed values, and loads the watermark policy for the
 * current account. Reading is strict about the id, state and image list but lenient about the post
 * id. Writing leaves unset optional fields out of the body instead of sending null. The policy
 * load ties itself to the session's account and to the repository before it sends its request.
 */
#include "post_publication_repository.h"

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "app/session/session_store.h"

namespace orvat {

namespace {

QString requiredText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    // A missing field and one of another type raise the same error; an empty string passes.
    if (it == object.end() || !it->is_string())
        throw FormatException(QStringLiteral("发布结果缺少字段 %1").arg(QLatin1String(key)));
    return toQString(it->get<std::string>());
}

QStringList requiredTexts(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        throw FormatException(
            QStringLiteral("发布结果的 %1 必须是字符串数组").arg(QLatin1String(key)));
    QStringList texts;
    for (const Json &value : *it) {
        // One element that is not a string fails the whole list, while an empty array gives an
        // empty list.
        if (!value.is_string())
            throw FormatException(
                QStringLiteral("发布结果的 %1 必须是字符串数组").arg(QLatin1String(key)));
        texts.append(toQString(value.get<std::string>()));
    }
    return texts;
}

// The value's text read as an integer: 12, "12" and 12.0 alike.
std::optional<qint64> lenientInteger(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null() || it->is_boolean())
        return std::nullopt;
    bool ok = false;
    // Going through the text lets numbers and strings share one path: 12 and " 12 " both give 12.
    const qint64 value = jsonValueText(*it).trimmed().toLongLong(&ok);
    if (ok)
        return value;
    if (it->is_number_float()) {
        const double number = it->get<double>();
        if (number == double(qint64(number)))
            return qint64(number);
    }
    return std::nullopt;
}

} // namespace

PreparedPostImages PreparedPostImages::fromJson(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    PreparedPostImages prepared;
    prepared.id = requiredText(object, "id");
    prepared.state = requiredText(object, "state");
    prepared.imageUrls = requiredTexts(object, "image_urls");
    prepared.postId = lenientInteger(object, "post_id");
    return prepared;
}

// The idempotency key is left out on purpose of the body's contents: the repository reads it from
// the request separately.
OrderedJson PostImagePreparation::toJson() const
{
    OrderedJson body = OrderedJson::object();
    body["post_type"] = toStdString(postType);
    if (communityId)
        body["community_id"] = *communityId;
    body["policy_token"] = toStdString(policyToken);
    OrderedJson sources = OrderedJson::array();
    for (const QString &id : sourceIds)
        sources.push_back(toStdString(id));
    body["source_ids"] = std::move(sources);
    return body;
}

// The fields are added in a fixed order, which OrderedJson keeps, so equal values give the same
// body when a publish is repeated.
OrderedJson PostPublishBody::toJson() const
{
    OrderedJson body = OrderedJson::object();
    body["post_type"] = toStdString(postType);
    body["content"] = toStdString(content);
    // Copied into a std::vector, which the JSON type turns into an array; no topics give an empty
    // array.
    body["topic_ids"] = std::vector<qint64>(topicIds.begin(), topicIds.end());
    if (activityId)
        body["activity_id"] = *activityId;
    if (locationText)
        body["location_text"] = toStdString(*locationText);
    // Sent even when there is no location text.
    body["show_location"] = showLocation;
    return body;
}

namespace {

// Recomputed per account: the user id and the generation.
std::tuple<std::optional<QString>, qint64> accountOf(const SessionState &state)
{
    // The generation is part of the key, so a change of it counts as a new account even when the
    // user id stays the same.
    return {state.userId, state.generation};
}

} // namespace

QCoro::Task<PostWatermarkPolicy> loadPostWatermarkPolicy(Ref ref)
{
    // The returned value is ignored, since the call is there for the dependency. Session changes
    // that leave both selected parts equal do not cause another read.
    ref.watch(sessionStoreProvider.select(accountOf));
    // The local pointer keeps the repository alive until the awaited read has finished.
    const std::shared_ptr<PostPublicationRepository> repository =
        ref.watch(postPublicationRepositoryProvider);
    co_return co_await repository->readPolicy();
}

} // namespace orvat
