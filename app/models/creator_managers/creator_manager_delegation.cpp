/*
 * Reads the dashboard of a creator's managers: a list of delegations and the number allowed. Each
 * list element is parsed by the delegation's own fromJson, and two local helpers supply fallbacks
 * for numbers and names. Bad numbers, names and times are replaced or left empty, so one poor
 * field does not cost the whole entry.
 */
#include "creator_manager_delegation.h"

#include "app/core/json/api_decoders.h"
#include "app/models/feed/feed_json_readers.h"

namespace orvat {

namespace {

qint64 integerOr(const Json &object, const char *key, qint64 fallback)
{
    const Json *value = feedjson::member(object, key);
    // Fractional numbers take the fallback too, even 3.0, as only integers and texts are passed to
    // the decoder.
    if (!value || !(value->is_number_integer() || value->is_string()))
        return fallback;
    return ApiDecoders::tryInteger(*value).value_or(fallback);
}

QString nameOr(const Json &object, const char *key, const QString &fallback)
{
    const std::optional<QString> text = feedjson::readStringOrNull(feedjson::member(object, key));
    // A blank name such as "  " counts as missing. A usable one is returned with its outer spaces,
    // because trimming is only for the test.
    return text && !text->trimmed().isEmpty() ? *text : fallback;
}

} // namespace

CreatorManagerDelegation CreatorManagerDelegation::fromJson(const Json &json)
{
    const Json &object = feedjson::readObject(&json);
    CreatorManagerDelegation d;
    // An id of 0 marks one that could not be read.
    d.id = integerOr(object, "id", 0);
    d.creatorId = integerOr(object, "creator_id", 0);
    d.creatorName = nameOr(object, "creator_name", QStringLiteral("创作者"));
    d.managerUserId = integerOr(object, "manager_user_id", 0);
    d.managerNickname = nameOr(object, "manager_nickname", QStringLiteral("Sorv 用户"));
    d.managerAvatarUrl = feedjson::readStringOrNull(feedjson::member(object, "manager_avatar_url"));
    d.status = feedjson::readText(feedjson::member(object, "status"), QStringLiteral("pending"));
    d.version = integerOr(object, "version", 0);
    if (const std::optional<QString> text =
            feedjson::readStringOrNull(feedjson::member(object, "expires_at"))) {
        const QDateTime parsed = QDateTime::fromString(text->trimmed(), Qt::ISODateWithMs);
        // An unreadable time leaves expiresAt empty, just like a missing one.
        if (parsed.isValid())
            d.expiresAt = parsed;
    }
    return d;
}

CreatorManagerDashboard CreatorManagerDashboard::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    CreatorManagerDashboard dashboard;
    if (const Json *items = feedjson::member(object, "items"); items && items->is_array()) {
        for (const Json &element : *items) {
            // Elements that are not objects are skipped and the rest keep their order, so the list
            // can be shorter than the array.
            if (element.is_object())
                dashboard.items.append(CreatorManagerDelegation::fromJson(element));
        }
    }
    // Read even when the list is missing or malformed. The limit is 3 without a usable number, and
    // it is not applied to the items read above.
    dashboard.maxManagers = integerOr(object, "max_managers", 3);
    return dashboard;
}

} // namespace orvat
