#include "app/core/json/api_decoders.h"
#include "network_mine_repository.h"

namespace orvat {

namespace {

const Json &section(const Json &root, const char *key)
{
    static const Json empty = Json::object();
    const auto it = root.find(key);
    return it != root.end() && it->is_object() ? *it : empty;
}

std::optional<QString> text(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null() || it->is_object() || it->is_array())
        return std::nullopt;
    return jsonValueText(*it);
}

QStringList textList(const Json &object, const char *key)
{
    QStringList list;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return list;
    for (const Json &element : *it) {
        if (element.is_string())
            list.append(toQString(element.get_ref<const std::string &>()));
    }
    return list;
}

bool flag(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

MineProfile NetworkMineRepository::decodeV2Profile(const Json &data)
{
    const Json &root = ApiDecoders::object(data);
    const Json &profile = section(root, "profile");
    const Json &creator = section(root, "creator");
    const Json &capabilities = section(root, "capabilities");

    MineProfile out;
    out.id = text(profile, "id").value_or(text(root, "id").value_or(QString())).trimmed();
    if (out.id.isEmpty())
        throw FormatException(QStringLiteral("个人资料缺少用户标识"));
    out.status = text(root, "status").value_or(QStringLiteral("normal"));
    out.phoneMasked = text(root, "phone_masked");
    out.nickname = text(profile, "nickname");
    out.avatarAssetId = text(profile, "avatar_asset_id");
    out.avatarUrl = text(profile, "avatar_url");
    out.profileVersion = ApiDecoders::tryInteger(profile.value("version", Json())).value_or(0);
    out.creatorId = text(creator, "id");
    out.creatorStatus = text(creator, "status");
    out.authProviders = profile.contains("auth_providers") ? textList(profile, "auth_providers")
                                                           : textList(root, "auth_providers");
    OVUserCapabilities::Fields granted;
    granted.canEnterBusiness = flag(capabilities, "can_enter_business");
    granted.canApplyCreator = flag(capabilities, "can_apply_creator");
    granted.canCreateChatGroup = flag(capabilities, "can_create_chat_group");
    granted.restrictedCapabilities = textList(capabilities, "restricted_capabilities");
    out.capabilities = OVUserCapabilities(std::move(granted));
    return out;
}

} // namespace orvat
