/*
 * Turns one JSON item into a ConversationPreferenceSnapshot or throws, so callers never get a
 * half-read one. The conversation type picks the wire value and the key names; fromJson then looks
 * up every member, checks all their shapes at once, copies them, and last checks the rules that
 * span several fields. The checks must stay ahead of the copying, because the typed reads rely on
 * them.
 */
#include "conversation_preference_snapshot.h"

#include "app/core/errors/format_exception.h"

#include <algorithm>
#include <limits>

namespace orvat {

QString conversationPreferenceWireValue(ConversationPreferenceType type)
{
    return type == ConversationPreferenceType::c2c ? QStringLiteral("c2c")
                                                   : QStringLiteral("chat_group");
}

const char *conversationPreferenceIdKey(ConversationPreferenceType type)
{
    return type == ConversationPreferenceType::c2c ? "friend_user_id" : "chat_group_id";
}

const char *conversationPreferenceProviderIdKey(ConversationPreferenceType type)
{
    return type == ConversationPreferenceType::c2c ? "im_user_id" : "provider_group_id";
}

// The first character must be 1 to 9, so "", "0", "007" and "+5" fail while "70" passes. Length is
// not limited: an accepted id may not fit a qint64, so keep it as text.
bool isPositiveDecimalId(const QString &text)
{
    if (text.isEmpty() || text.front() < QLatin1Char('1') || text.front() > QLatin1Char('9'))
        return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

namespace {
// A missing key reads as null.
const Json &member(const Json &json, const char *key)
{
    // Static because the function returns a reference, which must outlive the call. A found member
    // is a reference into `json` instead and lives only as long as that does.
    static const Json null;
    const auto it = json.find(key);
    return it == json.end() ? null : *it;
}

// Reading a non-string this way throws the JSON library's own exception, so check is_string()
// first.
QString stringOf(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}
} // namespace

ConversationPreferenceSnapshot
ConversationPreferenceSnapshot::fromJson(const Json &json, ConversationPreferenceType type)
{
    const Json &conversationType = member(json, "conversation_type");
    const Json &id = member(json, conversationPreferenceIdKey(type));
    const Json &providerId = member(json, conversationPreferenceProviderIdKey(type));
    const Json &mute = member(json, "mute_notifications");
    const Json &pinned = member(json, "pinned");
    const Json &remark = member(json, "conversation_remark");
    const Json &version = member(json, "version");
    const Json &hasPreference = member(json, "has_preference");

    // The && order matters: each is_string() guards the stringOf after it. A JSON value that is
    // not an object has no members to find, so everything reads as null and is refused here. A
    // version of 1.0 is a float and fails too.
    const bool wellFormed = conversationType.is_string() &&
                            stringOf(conversationType) == conversationPreferenceWireValue(type) &&
                            id.is_string() && isPositiveDecimalId(stringOf(id)) &&
                            (providerId.is_null() || providerId.is_string()) && mute.is_boolean() &&
                            pinned.is_boolean() && (remark.is_null() || remark.is_string()) &&
                            (version.is_number_unsigned() ||
                             (version.is_number_integer() && version.get<qint64>() >= 0)) &&
                            hasPreference.is_boolean();
    if (!wellFormed)
        throw FormatException(QStringLiteral("会话偏好条目格式错误"));

    ConversationPreferenceSnapshot snapshot;
    snapshot.type = type;
    snapshot.id = stringOf(id);
    // "  g1 " is stored as "g1"; a blank text leaves the field absent, just like null.
    if (providerId.is_string()) {
        const QString trimmed = stringOf(providerId).trimmed();
        if (!trimmed.isEmpty())
            snapshot.providerId = trimmed;
    }
    snapshot.muteNotifications = mute.get<bool>();
    snapshot.pinned = pinned.get<bool>();
    if (remark.is_string())
        snapshot.conversationRemark = stringOf(remark);
    // Must come before the signed read: 9223372036854775808 is a valid unsigned number but one too
    // large for qint64, and would turn negative.
    if (version.is_number_unsigned() &&
        version.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        throw FormatException(QStringLiteral("会话偏好条目格式错误"));
    snapshot.version = version.get<qint64>();
    snapshot.hasPreference = hasPreference.get<bool>();

    // The remark is tested for presence, not content, so has_preference false with a remark of ""
    // is refused, as is one with version 3.
    if (!snapshot.hasPreference && (snapshot.muteNotifications || snapshot.pinned ||
                                    snapshot.conversationRemark || snapshot.version != 0))
        throw FormatException(QStringLiteral("未保存的会话偏好必须返回默认值"));
    return snapshot;
}

} // namespace orvat
