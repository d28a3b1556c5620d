/*
 * Creates a group by building the request from the caller's parameters, sending it through the
 * core as a logged-in device, and picking the new group's id out of the reply.
 */
#include "v2tim_group_manager.h"

#include "result_mapping.h"
#include "sdk_core.h"

namespace orvat {

V2TIMGroupManager::V2TIMGroupManager(SdkCore &core)
    : m_core(core)
{}

QCoro::Task<V2TimValueCallback<QString>>
V2TIMGroupManager::createGroup(V2TimCreateGroupParams params)
{
    Json request = Json::object();
    request["group_type"] = params.groupType.toStdString();
    request["group_name"] = params.groupName.toStdString();
    // An empty id is left out, so the service chooses one.
    if (!params.groupID.isEmpty())
        request["group_id"] = params.groupID.toStdString();
    // Optional texts are sent only when set; one set to an empty string is still sent, which keeps
    // "empty" distinct from "not given".
    if (params.notification)
        request["notification"] = params.notification->toStdString();
    if (params.introduction)
        request["introduction"] = params.introduction->toStdString();
    if (params.faceURL)
        request["face_url"] = params.faceURL->toStdString();
    Json members = Json::array();
    for (const auto &member : params.memberList)
        members.push_back(member.toJson());
    request["member_list"] = std::move(members);
    SdkCore *core = &m_core;
    return sdkresult::value<QString>(
        m_core.run(
            QStringLiteral("createGroup"), request,
            [core, request] { return core->remote(QStringLiteral("createGroup"), request); }),
        [](const Json &data) -> std::optional<QString> {
            // A reply that is no object, or has no string under "group_id", gives no value.
            if (!data.is_object())
                return std::nullopt;
            const auto it = data.find("group_id");
            if (it == data.end() || !it->is_string())
                return std::nullopt;
            return QString::fromStdString(it->get<std::string>());
        });
}

} // namespace orvat
