/*
 * Decodes the service's profile and creator application replies into the model types. Small
 * readers absorb missing keys and many values of the wrong type, and the record builders and the
 * two public decoders are written with them. A missing section is replaced by a shared empty
 * object, so it is read through the same calls as a present one. Strict spots remain: a region
 * that is present and an application's interests need their texts, or the whole decode fails with
 * JsonTypeError.
 */
#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "network_mine_repository.h"

namespace orvat {

namespace {

// Lives until the program ends, so the references section() hands out stay valid.
const Json &emptyObject()
{
    static const Json empty = Json::object();
    return empty;
}

// The pointer refers into `object` and lasts no longer than it. On a value that is not an object,
// find() yields end(), so the member reads as missing.
const Json *member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Missing, null and wrongly typed sections read as empty, which lets callers go on without checks.
// The result refers into `root` or to the shared empty object.
const Json &section(const Json &root, const char *key)
{
    const Json *value = member(root, key);
    return value && value->is_object() ? *value : emptyObject();
}

// The value's text form; null and missing stay absent.
std::optional<QString> text(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return jsonValueText(*value);
}

// The fallback covers missing and null, not an empty string, which is kept as it came.
QString textOr(const Json &object, const char *key, const QString &fallback)
{
    return text(object, key).value_or(fallback);
}

// A text the record cannot do without: anything but a JSON string fails.
QString requiredText(const Json &object, const char *key, const char *record)
{
    const Json *value = member(object, key);
    // The type alone is checked, so an empty string passes.
    if (!value || !value->is_string())
        throw JsonTypeError(QStringLiteral("%1.%2 必须是文本")
                                .arg(QLatin1String(record), QLatin1String(key)));
    return toQString(value->get_ref<const std::string &>());
}

// A whole number, from an integer or a text holding one; a fraction, like
// anything else, reads as 0.
qint64 integer(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return 0;
    // Unsigned values count as integers in nlohmann::json too. One above 9223372036854775807 does
    // not fit a qint64, so it reads as 0 instead of turning negative.
    if (value->is_number_integer())
        return value->is_number_unsigned() && value->get<quint64>() > quint64(INT64_MAX)
                   ? 0
                   : value->get<qint64>();
    if (!value->is_string())
        return 0;
    bool ok = false;
    // " 42 " reads as 42, while "4.5" or a number too large for qint64 leaves `ok` false and gives
    // 0.
    const qint64 parsed = toQString(value->get_ref<const std::string &>()).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

// True for a JSON true or the text "true" in whatever letter case. The number 1, null, a missing
// key and " true" with its space read as false, so a capability is withheld unless clearly
// granted.
bool flag(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    return value->is_string() &&
           toQString(value->get_ref<const std::string &>()).toLower() == QLatin1String("true");
}

// Elements are converted whatever their type, so the list is as long as the array; a value that is
// not an array gives an empty list.
QStringList textList(const Json &object, const char *key)
{
    QStringList list;
    const Json *value = member(object, key);
    if (!value || !value->is_array())
        return list;
    for (const Json &element : *value)
        list.append(jsonValueText(element));
    return list;
}

// Returns pointers into `object`, so the list must not outlive it or be built from a temporary.
// Elements that are not objects are skipped.
QList<const Json *> objectList(const Json &object, const char *key)
{
    QList<const Json *> list;
    const Json *value = member(object, key);
    if (!value || !value->is_array())
        return list;
    for (const Json &element : *value) {
        if (element.is_object())
            list.append(&element);
    }
    return list;
}

// Codes and names are required together: one that is missing or not text fails the whole record.
MineRegion regionFrom(const Json &object)
{
    MineRegion region;
    region.provinceCode = requiredText(object, "province_code", "region");
    region.provinceName = requiredText(object, "province_name", "region");
    region.cityCode = requiredText(object, "city_code", "region");
    region.cityName = requiredText(object, "city_name", "region");
    region.districtCode = requiredText(object, "district_code", "region");
    region.districtName = requiredText(object, "district_name", "region");
    return region;
}

// Stricter than the profile's own interest list: a missing or non-text id or name throws, while
// the other fields fall back to empty.
MineInterest fullInterestFrom(const Json &object)
{
    MineInterest interest;
    interest.id = requiredText(object, "id", "interest");
    interest.name = requiredText(object, "name", "interest");
    interest.code = textOr(object, "code", QString());
    interest.category = textOr(object, "category", QString());
    interest.categoryName = textOr(object, "category_name", QString());
    return interest;
}

// For an absent statistics section the counts come out as 0, since integer() finds nothing in the
// empty object.
MineStats statsFrom(const Json &object)
{
    MineStats stats;
    stats.followingCreators = integer(object, "following_count");
    stats.followersCount = integer(object, "followers_count");
    stats.likesReceivedCount = integer(object, "likes_received_count");
    stats.postsCount = integer(object, "post_count");
    stats.commentsCount = integer(object, "comment_count");
    stats.joinedCommunities = integer(object, "joined_community_count");
    stats.joinedGroups = integer(object, "joined_chat_group_count");
    stats.favoritesCount = integer(object, "favorites_count");
    return stats;
}

MineCapabilities capabilitiesFrom(const Json &object)
{
    MineCapabilities capabilities;
    capabilities.canEnterBusiness = flag(object, "can_enter_business");
    capabilities.canApplyCreator = flag(object, "can_apply_creator");
    capabilities.canCreateChatGroup = flag(object, "can_create_chat_group");
    capabilities.restrictedCapabilities = textList(object, "restricted_capabilities");
    return capabilities;
}

} // namespace

// Serves both the nested section of a profile and a reply of its own. Data that is not an object,
// such as null, decodes as status "none" with version 0 and no id.
MineCreatorApplication NetworkMineRepository::decodeCreatorApplication(const Json &data)
{
    const Json &object = data.is_object() ? data : emptyObject();
    MineCreatorApplication application;
    application.status = textOr(object, "status", QStringLiteral("none"));
    application.id = text(object, "id");
    application.intro = text(object, "intro");
    application.reviewReasonCode = text(object, "review_reason_code");
    application.reviewReasonNote = text(object, "review_reason_note");
    application.createdAt = text(object, "created_at");
    application.version = integer(object, "version");
    application.portfolioAssetIds = textList(object, "portfolio_asset_ids");
    for (const Json *interest : objectList(object, "main_interests"))
        application.mainInterests.append(fullInterestFrom(*interest));
    return application;
}

MineProfile NetworkMineRepository::decodeV2Profile(const Json &data)
{
    const Json &root = ApiDecoders::object(data);
    const Json &profile = section(root, "profile");
    const Json &creator = section(root, "creator");

    MineProfile out;
    out.id = integer(root, "id");
    // "sorv_handle" wins when present, even if empty; "sorv_id" stands in for a missing or null
    // one.
    out.sorvId = text(root, "sorv_handle").value_or(textOr(root, "sorv_id", QString()));
    out.personalQrCode = textOr(root, "personal_qr_code", QString());
    out.phone = text(root, "phone_masked");
    out.nickname = textOr(profile, "nickname", QStringLiteral("Sorv 用户"));
    out.avatarAssetId = text(profile, "avatar_asset_id");
    out.avatarUrl = text(profile, "avatar_url");
    out.bio = text(profile, "bio");
    out.gender = text(profile, "gender");
    out.birthday = text(profile, "birthday");
    out.occupationCode = text(profile, "occupation_code");
    out.occupationName = text(profile, "occupation_name");
    const Json &region = section(profile, "region");
    // An empty region leaves the field at its default. Once it holds a key, regionFrom() demands
    // its six texts, so a partly filled region fails the whole profile.
    if (!region.empty())
        out.region = regionFrom(region);
    out.profileVersion = integer(profile, "version");
    out.authProviders = textList(root, "auth_providers");
    out.capabilities = capabilitiesFrom(section(root, "capabilities"));
    // The role follows from the creator section being non-empty, not from its status: a section
    // with status "pending" gives role "creator" but leaves `verified` false below.
    out.role = creator.empty() ? QStringLiteral("user") : QStringLiteral("creator");
    out.status = textOr(root, "status", QStringLiteral("normal"));
    out.creatorId = text(creator, "id");
    out.creatorStatus = text(creator, "status");
    out.verified = out.creatorStatus == QLatin1String("active");
    out.creatorLevel = text(creator, "level");
    out.creatorDisplayName = text(creator, "display_name");
    out.creatorIntro = text(creator, "intro");
    out.creatorVersion = integer(creator, "version");
    out.creatorPostCount = integer(creator, "post_count");
    out.creatorFollowerCount = integer(creator, "follower_count");
    out.creatorLikeCount = integer(creator, "like_count");
    // Read leniently: an entry without an id or name is kept with empty texts rather than failing
    // the profile.
    for (const Json *interest : objectList(root, "interests")) {
        MineInterest shown;
        shown.id = textOr(*interest, "id", QString());
        shown.name = textOr(*interest, "name", QString());
        out.interests.append(shown);
    }
    out.creatorApplication = decodeCreatorApplication(section(root, "creator_application"));
    out.stat = statsFrom(section(root, "statistics"));
    return out;
}

} // namespace orvat
