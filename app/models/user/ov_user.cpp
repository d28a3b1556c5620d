/*
 * Turns a user's JSON form into an OVUser and back, and answers questions about the account.
 * fromJson checks that it has an object, reads the members through the ovuserjson helpers and
 * throws JsonTypeError on the first bad one; toJson writes the same keys. An OVUser is not changed
 * in place here: copyWith builds a new one from a copy of the fields. The hash takes in the same
 * fields that equality compares, so a field added to one belongs in the other.
 */
#include "ov_user.h"

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "ov_user_json_fields.h"

namespace orvat {

namespace {
constexpr char kOwner[] = "OVUser";
const QString kNormalStatus = QStringLiteral("normal");

// Missing or null gives 0, but a present value that yields no integer, such as "3" in quotes,
// throws instead of falling back to 0.
qint64 readProfileVersion(const Json &object)
{
    const Json *value = ovuserjson::present(object, "profile_version");
    if (!value)
        return 0;
    // Only numbers count; a number past the range of qint64 is as unusable as text.
    const std::optional<qint64> version =
        value->is_number() ? ApiDecoders::tryInteger(*value) : std::nullopt;
    if (!version)
        throw JsonTypeError(QStringLiteral("OVUser.profile_version must be a number"));
    return *version;
}

// Without the member the account gets the default capabilities. A present value of the wrong type
// fails under the name OVUserCapabilities, not OVUser.
OVUserCapabilities readCapabilities(const Json &object)
{
    const Json *value = ovuserjson::present(object, "capabilities");
    if (!value)
        return OVUserCapabilities();
    return OVUserCapabilities::fromJson(*value);
}

// For a nullable field T is itself an optional: the outer one says whether to change the field,
// the inner one is the new value. An outer value holding an empty inner one therefore clears the
// field, while an empty outer one leaves it alone.
template <typename T> void replace(T &field, const std::optional<T> &change)
{
    if (change)
        field = *change;
}

// The true or false mixed in first keeps an absent text apart from an empty one, which are unequal
// as fields.
size_t hashOptional(const std::optional<QString> &text, size_t seed)
{
    return text ? qHashMulti(seed, true, *text) : qHashMulti(seed, false);
}

// Accepts one optional sign and then at least one digit: "7", "-7" and "+7" pass; "7a", " 7" and
// "1.5" do not.
bool isDecimalInteger(const QString &text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    // Stops empty text and a lone sign, which the loop below would let through because it would
    // have nothing to check.
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        // Compares with the ASCII digits, so digits of other scripts are refused.
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return true;
}
} // namespace

OVUser OVUser::copyWith(const Changes &changes) const
{
    Fields next = m_fields;
    replace(next.id, changes.id);
    replace(next.phoneMasked, changes.phoneMasked);
    replace(next.status, changes.status);
    replace(next.nickname, changes.nickname);
    replace(next.avatarAssetId, changes.avatarAssetId);
    replace(next.avatarUrl, changes.avatarUrl);
    replace(next.profileVersion, changes.profileVersion);
    replace(next.creator, changes.creator);
    replace(next.creatorId, changes.creatorId);
    replace(next.creatorStatus, changes.creatorStatus);
    replace(next.authProviders, changes.authProviders);
    replace(next.capabilities, changes.capabilities);
    return OVUser(std::move(next));
}

std::optional<qint64> OVUser::numericId() const
{
    // The shape is checked first because toLongLong skips surrounding whitespace and would take "
    // 7 " as 7.
    if (!isDecimalInteger(m_fields.id))
        return std::nullopt;
    bool ok = false;
    const qint64 value = m_fields.id.toLongLong(&ok, 10);
    // Digits alone do not ensure a fit: "9223372036854775808" passes the shape check but is one
    // past the largest qint64.
    if (!ok)
        return std::nullopt;
    return value;
}

bool OVUser::isActiveCreator() const
{
    // The creator's own status text plays no part here; the flag and the account status decide.
    return m_fields.creator && m_fields.status == kNormalStatus;
}

bool OVUser::canCreateChatGroup() const
{
    const OVUserCapabilities &capabilities = m_fields.capabilities;
    // The grant is tested first and wins over both the account status and a "chat" restriction.
    if (capabilities.canCreateChatGroup())
        return true;
    return m_fields.status == kNormalStatus &&
           !capabilities.restrictedCapabilities().contains(QStringLiteral("chat"));
}

OVUser OVUser::fromJson(const Json &json)
{
    using namespace ovuserjson;
    // Checked before any member is read, so an array is reported as not being an object and not as
    // a user without an id.
    const Json &object = requireObject(json, kOwner);
    // The initialisers run in the order written, so with several bad members the first in this
    // list is the one named in the error.
    return OVUser({
        .id = requiredText(object, kOwner, "id"),
        .phoneMasked = optionalText(object, kOwner, "phone_masked"),
        .status = requiredText(object, kOwner, "status"),
        .nickname = optionalText(object, kOwner, "nickname"),
        .avatarAssetId = optionalText(object, kOwner, "avatar_asset_id"),
        .avatarUrl = optionalText(object, kOwner, "avatar_url"),
        .profileVersion = readProfileVersion(object),
        .creator = flag(object, kOwner, "creator"),
        .creatorId = optionalText(object, kOwner, "creator_id"),
        .creatorStatus = optionalText(object, kOwner, "creator_status"),
        .authProviders = textList(object, kOwner, "auth_providers"),
        .capabilities = readCapabilities(object),
    });
}

OrderedJson OVUser::toJson() const
{
    using ovuserjson::textOrNull;
    OrderedJson json = OrderedJson::object();
    json["id"] = m_fields.id;
    json["phone_masked"] = textOrNull(m_fields.phoneMasked);
    json["status"] = m_fields.status;
    json["nickname"] = textOrNull(m_fields.nickname);
    json["avatar_asset_id"] = textOrNull(m_fields.avatarAssetId);
    json["avatar_url"] = textOrNull(m_fields.avatarUrl);
    json["profile_version"] = m_fields.profileVersion;
    json["creator"] = m_fields.creator;
    json["creator_id"] = textOrNull(m_fields.creatorId);
    json["creator_status"] = textOrNull(m_fields.creatorStatus);
    json["auth_providers"] = m_fields.authProviders;
    json["capabilities"] = m_fields.capabilities.toJson();
    return json;
}

size_t qHash(const OVUser &user, size_t seed)
{
    const OVUser::Fields &f = user.fields();
    seed = qHashMulti(seed, f.id, f.status, f.profileVersion, f.creator, f.authProviders,
                      f.capabilities);
    // Each result seeds the next, so the same text counts differently as nickname and as
    // avatarUrl.
    for (const auto *text : {&f.phoneMasked, &f.nickname, &f.avatarAssetId, &f.avatarUrl,
                             &f.creatorId, &f.creatorStatus})
        seed = hashOptional(*text, seed);
    return seed;
}

} // namespace orvat
