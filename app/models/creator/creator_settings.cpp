/*
 * Reads the creator's settings document into a CreatorSettings value and derives changed copies of
 * it. Nearly all fields go through the mine_json readers with a fallback, while the interest
 * version has its own strict reader that throws. Interests are built by one helper, shared by the
 * main list and a pending change. copyWith leaves the original untouched, so a caller can hold the
 * old and the new settings side by side.
 */
#include "creator_settings.h"

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "app/models/mine/mine_json_values.h"

namespace orvat {

namespace {

QList<CreatorInterest> interestsOf(const Json &data, const char *key)
{
    QList<CreatorInterest> interests;
    for (const Json *entry : mine_json::objects(data, key))
        interests.append(CreatorInterest::fromJson(*entry));
    return interests;
}

// Accepts a whole number from 0 to INT64_MAX, or a text holding one. A fractional number such as
// 3.0 is neither integer kind and fails like a bool or null does.
qint64 interestVersionOf(const Json &data)
{
    const auto failed = [] {
        return FormatException(QStringLiteral("creator_interest_version 无效"));
    };
    const auto it = data.find("creator_interest_version");
    if (it == data.end())
        throw failed();
    qint64 version = -1;
    // Tested first because is_number_integer is also true for unsigned values.
    // 9223372036854775808, one above the limit, is refused here before the cast to qint64.
    if (it->is_number_unsigned()) {
        if (it->get<quint64>() > quint64(INT64_MAX))
            throw failed();
        version = qint64(it->get<quint64>());
    } else if (it->is_number_integer()) {
        version = it->get<qint64>();
    } else if (it->is_string()) {
        bool ok = false;
        // " 12 " gives 12 while "1.5" and "" fail to parse; "-1" parses and is refused by the
        // range check below.
        version = toQString(it->get_ref<const std::string &>()).trimmed().toLongLong(&ok);
        if (!ok)
            throw failed();
    } else {
        throw failed();
    }
    if (version < 0)
        throw failed();
    return version;
}

} // namespace

CreatorInterest CreatorInterest::fromJson(const Json &data)
{
    return {mine_json::textOr(data, "id", {}), mine_json::textOr(data, "name", {})};
}

CreatorInterestChange CreatorInterestChange::fromJson(const Json &data)
{
    CreatorInterestChange change;
    change.status = mine_json::textOr(data, "status", {});
    change.interests = interestsOf(data, "interests");
    change.reviewReasonNote = mine_json::text(data, "review_reason_note");
    return change;
}

CreatorSettings CreatorSettings::fromJson(const Json &data)
{
    ApiDecoders::object(data);
    CreatorSettings settings;
    settings.watermarkEnabled = mine_json::flag(data, "watermark_enabled");
    // The member's own initialiser is passed as the fallback, so each default is written once, in
    // the header.
    settings.watermarkPosition =
        mine_json::textOr(data, "watermark_position", settings.watermarkPosition);
    settings.watermarkContent =
        mine_json::textOr(data, "watermark_content", settings.watermarkContent);
    settings.defaultPublishVisibility =
        mine_json::textOr(data, "default_publish_visibility", settings.defaultPublishVisibility);
    settings.directMessagePolicy =
        mine_json::textOr(data, "direct_message_policy", settings.directMessagePolicy);
    settings.autoReplyEnabled = mine_json::flag(data, "auto_reply_enabled");
    settings.autoReplyContent = mine_json::text(data, "auto_reply_content");
    settings.certificationType =
        mine_json::textOr(data, "certification_type", settings.certificationType);
    settings.certificationName = mine_json::textOr(data, "certification_name", {});
    settings.mainInterests = interestsOf(data, "main_interests");
    const auto pending = data.find("pending_interest_change");
    // An empty object counts as no pending change, so the optional stays unset instead of holding
    // a change with blank fields.
    if (pending != data.end() && pending->is_object() && !pending->empty())
        settings.pendingInterestChange = CreatorInterestChange::fromJson(*pending);
    settings.creatorInterestVersion = interestVersionOf(data);
    settings.certifiedAt = mine_json::text(data, "certified_at");
    settings.certificationExpiresAt = mine_json::text(data, "certification_expires_at");
    settings.version = mine_json::integer(data, "version");
    return settings;
}

CreatorSettings CreatorSettings::copyWith(const Changes &changes) const
{
    // Both version numbers come along unchanged, since Changes has no member for them.
    CreatorSettings next = *this;
    if (changes.clearAutoReplyContent)
        next.autoReplyContent.reset();
    else if (changes.autoReplyContent)
        next.autoReplyContent = changes.autoReplyContent;
    if (changes.autoReplyEnabled)
        next.autoReplyEnabled = *changes.autoReplyEnabled;
    if (changes.directMessagePolicy)
        next.directMessagePolicy = *changes.directMessagePolicy;
    // The outer optional says whether to touch the field, the inner one what it becomes. An
    // engaged outer holding an empty inner removes the pending change; assigning std::nullopt
    // directly empties the outer and keeps it.
    if (changes.pendingInterestChange)
        next.pendingInterestChange = *changes.pendingInterestChange;
    return next;
}

} // namespace orvat
