/*
 * Flattens the /me answer into the user JSON: copies the whole root, then lifts the profile fields
 * up and replaces the nested creator.
 */
#include "current_user_json.h"

#include "app/core/json/api_decoders.h"

namespace orvat {

namespace {
Json memberOrNull(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? Json() : *it;
}
} // namespace

Json currentUserJsonFromMe(const Json &data)
{
    const Json &root = ApiDecoders::object(data);
    // Kept in a local because `profile` may refer into it.
    const Json profileMember = memberOrNull(root, "profile");
    const Json &profile = ApiDecoders::object(profileMember);
    const Json creatorMember = memberOrNull(root, "creator");
    const Json *creator = creatorMember.is_object() ? &creatorMember : nullptr;

    Json user = root;
    user["nickname"] = memberOrNull(profile, "nickname");
    user["avatar_url"] = memberOrNull(profile, "avatar_url");
    user["avatar_asset_id"] = memberOrNull(profile, "avatar_asset_id");
    const Json version = memberOrNull(profile, "version");
    // A missing or null version counts as 0.
    user["profile_version"] = version.is_null() ? Json(0) : version;
    const Json status = creator ? memberOrNull(*creator, "status") : Json();
    // {"status": "active", "id": 7} becomes creator true, creator_id "7" and creator_status
    // "active"; without a creator object these are false, null and null.
    user["creator"] = status.is_string() && status.get_ref<const std::string &>() == "active";
    const Json id = creator ? memberOrNull(*creator, "id") : Json();
    user["creator_id"] = id.is_null() ? Json() : Json(jsonValueText(id).toStdString());
    user["creator_status"] = status;
    return user;
}

} // namespace orvat
