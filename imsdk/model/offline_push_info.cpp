/*
 * Turns push settings into a JSON object and back, using the keys of imkeys::push on both sides so
 * the two directions stay in step. Unset optionals are left out of the object, so "not set"
 * survives a round trip. Reading checks the members one by one: a member of the wrong type leaves
 * its field at the default and doesn't disturb the others.
 */
#include "offline_push_info.h"

#include "model_keys.h"

namespace orvat {

namespace k = imkeys::push;

Json OfflinePushInfo::toJson() const
{
    Json out = Json::object();
    if (title)
        out[k::title] = title->toStdString();
    if (desc)
        out[k::desc] = desc->toStdString();
    if (ext)
        out[k::ext] = ext->toStdString();
    // Not optional, so it is written even when false; an info with nothing set gives an object
    // holding this one member.
    out[k::disablePush] = disablePush;
    if (iOSPushType)
        out[k::iosPushType] = *iOSPushType;
    if (enableIOSBackgroundNotification)
        out[k::iosBackgroundNotification] = *enableIOSBackgroundNotification;
    return out;
}

OfflinePushInfo OfflinePushInfo::fromJson(const Json &json)
{
    OfflinePushInfo info;
    // Null, an array or a bare value gives the defaults: no optional set and disablePush false.
    if (!json.is_object())
        return info;
    auto text = [&](const char *key) -> std::optional<QString> {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    info.title = text(k::title);
    info.desc = text(k::desc);
    info.ext = text(k::ext);
    if (const auto it = json.find(k::disablePush); it != json.end() && it->is_boolean())
        info.disablePush = it->get<bool>();
    if (const auto it = json.find(k::iosPushType); it != json.end() && it->is_number_integer())
        info.iOSPushType = it->get<int>();
    if (const auto it = json.find(k::iosBackgroundNotification);
        it != json.end() && it->is_boolean())
        info.enableIOSBackgroundNotification = it->get<bool>();
    return info;
}

} // namespace orvat
