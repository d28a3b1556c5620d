/*
 * Builds the JSON answers about accounts and sessions from user records and token pairs.
 * userJson() gives the short form of a user, which sessionJson() nests beside the token fields;
 * profileJson() gives the longer form with a nested profile. Both user forms mask the phone number
 * and share one capabilities object. Keys that the record has no value for get fixed values, so
 * they are still present in the answer.
 */
#include "user_json.h"

#include "phone_number.h"
#include "session_tokens.h"

#include <QDateTime>

namespace orvat::standin {

namespace {
// An absent text becomes JSON null while an empty one stays "", so a client can tell the two
// apart.
OrderedJson textOrNull(const std::optional<QString> &text)
{
    if (!text)
        return nullptr;
    return toStdString(*text);
}

// Takes no user, so the flags are the same for every account, whatever its status.
OrderedJson capabilitiesJson()
{
    OrderedJson capabilities = OrderedJson::object();
    capabilities["can_enter_business"] = true;
    capabilities["can_apply_creator"] = true;
    capabilities["can_create_chat_group"] = true;
    capabilities["restricted_capabilities"] = OrderedJson::array();
    return capabilities;
}
} // namespace

std::string isoUtc(qint64 epochMillis)
{
    // Qt::ISODate prints whole seconds and drops the rest: 1,999 gives "1970-01-01T00:00:01Z".
    return QDateTime::fromMSecsSinceEpoch(epochMillis, Qt::UTC).toString(Qt::ISODate).toStdString();
}

OrderedJson userJson(const UserRecord &user)
{
    OrderedJson json = OrderedJson::object();
    // Many JSON readers hold numbers as doubles, which are exact only up to 2^53; as text a 64-bit
    // id keeps all its digits.
    json["id"] = QString::number(user.id).toStdString();
    json["phone_masked"] = toStdString(maskedPhone(user.phone));
    json["status"] = toStdString(user.status);
    json["nickname"] = textOrNull(user.nickname);
    json["avatar_asset_id"] = textOrNull(user.avatarAssetId);
    json["avatar_url"] = textOrNull(user.avatarUrl);
    json["profile_version"] = user.profileVersion;
    json["creator"] = false;
    json["creator_id"] = nullptr;
    json["creator_status"] = nullptr;
    json["auth_providers"] = OrderedJson::array();
    json["capabilities"] = capabilitiesJson();
    return json;
}

OrderedJson profileJson(const UserRecord &user, const QList<UserInterest> &interests)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = QString::number(user.id).toStdString();
    json["sorv_handle"] = toStdString(user.sorvHandle);
    json["personal_qr_code"] = "sorvane://user/" + toStdString(user.sorvHandle);
    json["phone_masked"] = toStdString(maskedPhone(user.phone));
    json["status"] = toStdString(user.status);
    json["auth_providers"] = OrderedJson::array();

    OrderedJson profile = OrderedJson::object();
    profile["id"] = QString::number(user.id).toStdString();
    profile["nickname"] = textOrNull(user.nickname);
    profile["avatar_asset_id"] = textOrNull(user.avatarAssetId);
    profile["avatar_url"] = textOrNull(user.avatarUrl);
    profile["bio"] = "";
    profile["gender"] = nullptr;
    profile["birthday"] = nullptr;
    profile["occupation_code"] = nullptr;
    profile["occupation_name"] = nullptr;
    profile["region"] = OrderedJson::object();
    profile["version"] = user.profileVersion;
    // This stores a copy, so the profile must be complete by now; later changes to the local
    // object would not reach the answer.
    json["profile"] = profile;

    OrderedJson statistics = OrderedJson::object();
    // The counters are constant zeros, not read from anywhere; the loop is there to give each key
    // a value.
    for (const char *key :
         {"following_count", "followers_count", "likes_received_count", "post_count",
          "comment_count", "joined_community_count", "joined_chat_group_count", "favorites_count"})
        statistics[key] = 0;
    json["statistics"] = statistics;
    json["creator"] = OrderedJson::object();
    // The doubled braces are needed: a list of key and value pairs is what turns into an object.
    json["creator_application"] = {{"status", "none"}};
    json["capabilities"] = capabilitiesJson();

    // Starting from an explicit array makes an account without interests answer [] instead of
    // null.
    OrderedJson list = OrderedJson::array();
    for (const UserInterest &interest : interests)
        list.push_back({{"id", toStdString(interest.id)}, {"name", toStdString(interest.name)}});
    json["interests"] = list;
    return json;
}

// Both arguments must belong to the same account; tokens.userId is not compared with user.id.
OrderedJson sessionJson(const IssuedTokens &tokens, const UserRecord &user)
{
    OrderedJson json = OrderedJson::object();
    json["authentication_status"] = "authenticated";
    json["session_id"] = QString::number(tokens.sessionId).toStdString();
    json["access_token"] = toStdString(tokens.accessToken);
    json["refresh_token"] = toStdString(tokens.refreshToken);
    json["token_type"] = "Bearer";
    json["access_expires_at"] = isoUtc(tokens.accessExpiresAt);
    json["refresh_expires_at"] = isoUtc(tokens.refreshExpiresAt);
    json["next_step"] = toStdString(user.nextStep());
    json["user"] = userJson(user);
    return json;
}

} // namespace orvat::standin
