#include "group_message_user_profile.h"

#include "chat_group_json_readers.h"

namespace orvat {

using namespace groupjson;

std::optional<GroupMessageRole> tryParseGroupMessageRole(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString role = value->trimmed();
    if (role == QLatin1String("owner"))
        return GroupMessageRole::owner;
    if (role == QLatin1String("admin"))
        return GroupMessageRole::admin;
    if (role == QLatin1String("member"))
        return GroupMessageRole::member;
    return std::nullopt;
}

QString groupMessageRoleApiValue(GroupMessageRole role)
{
    switch (role) {
    case GroupMessageRole::owner:
        return QStringLiteral("owner");
    case GroupMessageRole::admin:
        return QStringLiteral("admin");
    case GroupMessageRole::member:
        break;
    }
    return QStringLiteral("member");
}

GroupMessageUserProfile GroupMessageUserProfile::fromJson(const Json &object)
{
    GroupMessageUserProfile profile;
    profile.imUserId = text(at(object, "im_user_id")).trimmed();
    profile.displayName = text(at(object, "display_name")).trimmed();
    profile.avatarUrl = text(at(object, "avatar_url")).trimmed();
    if (const Json *role = at(object, "role"); role && role->is_string())
        profile.role = tryParseGroupMessageRole(jsonValueText(*role));
    profile.profileVersion = integer(at(object, "profile_version"));
    profile.membershipVersion = integer(at(object, "membership_version"));
    return profile;
}

GroupMessageProfilesResolution GroupMessageProfilesResolution::fromJson(const Json &object)
{
    GroupMessageProfilesResolution resolution;
    if (const Json *profiles = at(object, "profiles"); profiles && profiles->is_array()) {
        for (const Json &element : *profiles) {
            if (!element.is_object())
                continue;
            GroupMessageUserProfile profile = GroupMessageUserProfile::fromJson(element);
            if (!profile.imUserId.isEmpty())
                resolution.profiles.append(std::move(profile));
        }
    }
    if (const Json *ids = at(object, "unresolved_im_user_ids"); ids && ids->is_array()) {
        for (const Json &element : *ids) {
            if (!element.is_string() && !element.is_number())
                continue;
            const QString id = jsonValueText(element).trimmed();
            if (!id.isEmpty())
                resolution.unresolvedImUserIds.insert(id);
        }
    }
    return resolution;
}

const GroupMessageProfilesResolution &GroupMessageProfilesResolution::empty()
{
    static const GroupMessageProfilesResolution none;
    return none;
}

QHash<QString, GroupMessageUserProfile> GroupMessageProfilesResolution::profilesByImUserId() const
{
    QHash<QString, GroupMessageUserProfile> byId;
    for (const GroupMessageUserProfile &profile : profiles)
        byId.insert(profile.imUserId, profile);
    return byId;
}

} // namespace orvat
