#include "http/endpoint_context.h"
#include "framework/crypto/secure_random.h"
#include "framework/crypto/sha256.h"
#include "http/json_body.h"
#include "imsdk/sim/im_sim_service.h"
#include "media/media_urls.h"
#include "chat_group/chat_group_json.h"
#include "account/user_json.h"
#include "http/query_values.h"
#include "chat_group/chat_group_factory.h"
#include "chat_group/group_mirror.h"
#include "http/idempotent_request.h"
#include "chat_group/invitees.h"
#include "social/social_errors.h"
#include "im/unknown_outcome_control.h"

#include <algorithm>

namespace orvat::standin {

namespace {
// How long a creation grant may be presented to the IM service.
constexpr qint64 kGrantLifetime = 10LL * 60 * 1000;

QString grantHash(const QString &grant)
{
    return Sha256::hexOfUtf8(grant);
}

// The group the account created, for the steps of its creation.
ChatGroupRecord ownGroup(const EndpointContext &m, qint64 groupId, qint64 userId)
{
    const auto group = m.world.social.groups.find(groupId);
    if (!group || group->ownerUserId != userId || group->isDissolved())
        throw ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
    return *group;
}

// The authorisation answer: the detail's keys, then the creation's.
// `grant` is empty when it cannot be handed out (again).
OrderedJson authorizationJson(const EndpointContext &m, const ChatGroupRecord &group,
                              qint64 viewerId, const QString &grant)
{
    OrderedJson json = chatGroupDetailJson(m.world, group, viewerId, m.now());
    QStringList imUserIds;
    for (const ChatGroupMember &member : m.world.social.groups.activeMembers(group.id)) {
        if (member.userId == group.ownerUserId)
            continue;
        if (const auto user = m.world.users.byId(member.userId))
            imUserIds.append(user->imUserId);
    }
    OrderedJson ids = OrderedJson::array();
    for (const QString &id : imUserIds)
        ids.push_back(toStdString(id));
    json["creation_status"] = toStdString(group.creationStatus);
    json["provider_group_id"] = toStdString(group.providerGroupId);
    json["provider_group_type"] = toStdString(group.providerGroupType);
    json["provider_group_name"] = toStdString(group.name);
    json["initial_member_im_user_ids"] = ids;
    json["creation_grant"] = grant.isEmpty() ? OrderedJson() : OrderedJson(toStdString(grant));
    json["code_delivery"] = grant.isEmpty() ? "not_recoverable" : "initial";
    json["creation_expires_at"] =
        group.creationExpiresAt ? OrderedJson(isoUtc(*group.creationExpiresAt)) : OrderedJson();
    return json;
}

QString issueGrant(ChatGroupRecord &group, qint64 now)
{
    const QString grant = QString::fromLatin1(SecureRandom::bytes(24).toHex());
    group.creationGrantHash = grantHash(grant);
    group.creationExpiresAt = now + kGrantLifetime;
    group.creationStatus = QStringLiteral("client_create_authorized");
    return grant;
}

// Marks the group made on the IM side and brings its members there.
void completeCreation(EndpointContext &m, ChatGroupRecord &group, const SimGroupSnapshot &im)
{
    group = withImGroup(group);
    m.world.social.groups.update(group);
    GroupMirror mirror(m.world, m.im);
    for (ChatGroupMember member : m.world.social.groups.activeMembers(group.id)) {
        const auto user = m.world.users.byId(member.userId);
        const bool inImGroup = user && std::any_of(im.members.begin(), im.members.end(),
                                                   [&user](const SimGroupSnapshot::Member &entry) {
                                                       return entry.userId == user->imUserId;
                                                   });
        const bool synced = inImGroup || mirror.addMember(group, member.userId, group.ownerUserId);
        member.providerSyncStatus = synced ? QStringLiteral("synced") : QStringLiteral("failed");
        m.world.social.groups.saveMember(member);
    }
}

// The IM group made for this group by its owner with the grant last handed
// out (its introduction carries it), if it exists.
std::optional<SimGroupSnapshot> ownersImGroup(const EndpointContext &m,
                                              const ChatGroupRecord &group)
{
    static const QString prefix = QStringLiteral("orvat:cg:");
    const auto im = m.im.groupSnapshot(group.providerGroupId);
    const auto owner = m.world.users.byId(group.ownerUserId);
    if (!im || im->dismissed || !owner || im->owner() != owner->imUserId ||
        !im->introduction.startsWith(prefix) ||
        grantHash(im->introduction.mid(prefix.size())) != group.creationGrantHash)
        return std::nullopt;
    return im;
}

// Makes the group on the service's side, named by the service, and hands the
// owner a one-time grant to make its IM group with. A retry of the same
// request gets the group again, without the grant.
Reply createGroup(EndpointContext &m, const RouteContext &route)
{
    const qint64 userId = route.auth().userId;
    const Json body = jsonObjectBody(route.request);
    for (const auto &[key, value] : body.items()) {
        if (key != "avatar_asset_id" && key != "initial_invitees")
            throw Fields(body).invalid(key.c_str());
    }
    const QList<Invitee> invitees =
        readInvitees(body, "initial_invitees", kMinGroupMembers - 1,
                     std::min(kMaxInviteesPerCommand, kMaxGroupMembers - 1), userId);
    std::optional<QString> avatarUrl;
    if (body.contains("avatar_asset_id") && !body["avatar_asset_id"].is_null()) {
        const QString assetId = Fields(body).text("avatar_asset_id", 64).trimmed();
        const auto asset = m.world.media.find(assetId);
        if (!asset || asset->ownerId != userId ||
            asset->purpose != QLatin1String("chat_group_avatar"))
            throw Fields(body).invalid("avatar_asset_id");
        avatarUrl = mediaUrl(m.origin(), assetId);
    }
    IdempotentRequest write(m.world, route);
    if (auto replay = write.replay())
        return *replay;
    for (const Invitee &invitee : invitees)
        requireInvitable(m.world, userId, invitee, true);
    // Nothing is made while an IM account of the group is still being set
    // up; the same request (and key) is answered in full once it is.
    int pendingAccounts = 0;
    int retryAfter = 0;
    QList<qint64> members{userId};
    for (const Invitee &invitee : invitees)
        members.append(invitee.userId);
    for (const qint64 member : members) {
        const ImAccountState state = m.world.imAccountStates.of(member);
        if (!state.isActive()) {
            ++pendingAccounts;
            retryAfter = std::max(retryAfter, state.retryAfterSeconds);
        }
    }
    if (pendingAccounts > 0) {
        OrderedJson data = OrderedJson::object();
        data["id"] = OrderedJson();
        data["creation_status"] = "account_provisioning";
        data["retry_after_seconds"] = std::max(retryAfter, 1);
        data["pending_account_count"] = pendingAccounts;
        data["pending_member_count"] = pendingAccounts;
        return Reply::data(data);
    }

    Database::Transaction transaction(m.world.db());
    ChatGroupRecord group =
        newChatGroup(userId, generatedGroupName(static_cast<int>(invitees.size()) + 1), m.now());
    group.avatarUrl = avatarUrl;
    const QString grant = issueGrant(group, m.now());
    group = m.world.social.groups.create(group);
    m.world.social.groups.saveMember({group.id, userId, QStringLiteral("owner"),
                                      QStringLiteral("active"), QStringLiteral("pending"),
                                      std::nullopt, 1, m.now()});
    for (const Invitee &invitee : invitees)
        m.world.social.groups.saveMember({group.id, invitee.userId, QStringLiteral("member"),
                                          QStringLiteral("active"), QStringLiteral("pending"),
                                          std::nullopt, 1, m.now()});
    Reply reply = write.answer(authorizationJson(m, group, userId, grant),
                               authorizationJson(m, group, userId, QString()), m.now());
    transaction.commit();
    return reply;
}

// A fresh grant while the IM group is still to be made; the completed state
// once it exists (confirming it on the way when the owner never did).
Reply recoverAuthorization(EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const qint64 userId = route.auth().userId;
    ChatGroupRecord group = ownGroup(m, groupId, userId);
    Database::Transaction transaction(m.world.db());
    QString grant;
    if (!group.providerConfirmed) {
        if (const auto im = ownersImGroup(m, group))
            completeCreation(m, group, *im);
        else {
            grant = issueGrant(group, m.now());
            m.world.social.groups.update(group);
        }
    }
    const OrderedJson data = authorizationJson(m, group, userId, grant);
    transaction.commit();
    return Reply::data(data);
}

// The owner reports the IM group it made; the service checks it is there.
Reply confirmCreation(EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const qint64 userId = route.auth().userId;
    const Json body = jsonObjectBody(route.request);
    const QString providerGroupId = Fields(body).text("provider_group_id", 128).trimmed();
    ChatGroupRecord group = ownGroup(m, groupId, userId);
    if (providerGroupId != group.providerGroupId)
        throw stateConflict(QStringLiteral("群标识与建群授权不一致"));
    if (!group.providerConfirmed) {
        const auto im = ownersImGroup(m, group);
        if (!im)
            throw stateConflict(QStringLiteral("聊天群尚未创建完成"));
        Database::Transaction transaction(m.world.db());
        completeCreation(m, group, *im);
        transaction.commit();
    }
    OrderedJson data = OrderedJson::object();
    data["id"] = group.id;
    data["status"] = toStdString(group.status);
    data["provider_group_id"] = toStdString(group.providerGroupId);
    return Reply::data(data);
}
// The IM service makes a group a device asks for only with the grant last
// handed out for it: the group's own, unspent, unexpired, presented by its
// owner. The grant travels in the group's introduction, where every member
// can read it, so once used it is spent.
SimReply checkCreationGrant(EndpointContext &m, const QString &ownerImId, const QString &groupId,
                            const QString &introduction)
{
    static const QString prefix = QStringLiteral("orvat:cg:");
    const SimReply refused{kGroupCreationRefusal, QStringLiteral("group creation not authorised"),
                           Json()};
    std::optional<ChatGroupRecord> group = m.world.social.groups.byProviderGroupId(groupId);
    if (!group || group->isDissolved() || group->providerConfirmed)
        return refused;
    const auto owner = m.world.users.byId(group->ownerUserId);
    if (!owner || owner->imUserId != ownerImId)
        return refused;
    if (group->creationStatus != QLatin1String("client_create_authorized") ||
        !group->creationGrantHash || !introduction.startsWith(prefix) ||
        grantHash(introduction.mid(prefix.size())) != *group->creationGrantHash)
        return refused;
    if (!group->creationExpiresAt || *group->creationExpiresAt <= m.now())
        return refused;
    group->creationStatus = QStringLiteral("client_create_in_progress");
    m.world.social.groups.update(*group);
    return SimReply{};
}

// Leaves the outcome of an account's next IM group creation unknown to its
// device: {"phone", "created"}. The device hears a time-out; the group is
// made (if its grant is good) when "created" is true, else not.
Reply leaveNextCreationUnknown(EndpointContext &m, const RouteContext &route)
{
    return leaveNextOutcomeUnknown(m, route, "created", [&m](const QString &imUserId, bool made) {
        m.im.leaveNextGroupCreationUnknown(imUserId, made);
    });
}
} // namespace

void addChatGroupCreationRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    router.add("POST", QStringLiteral("/api/v1/chat-groups"), Access::SignedIn,
               [m](const RouteContext &r) { return createGroup(*m, r); });
    router.add("POST", QStringLiteral("/api/v1/chat-groups/{id}/client-creation-authorization"),
               Access::SignedIn,
               [m](const RouteContext &r) { return recoverAuthorization(*m, r); });
    router.add("PUT", QStringLiteral("/api/v1/chat-groups/{id}/client-creation-confirmation"),
               Access::SignedIn, [m](const RouteContext &r) { return confirmCreation(*m, r); });
    if (context.config.control) {
        router.add("POST", QStringLiteral("/control/im/group-creation-outcome"), Access::Public,
                   [m](const RouteContext &r) { return leaveNextCreationUnknown(*m, r); });
    }
    context.im.setGroupCreationGate(
        [m](const QString &owner, const QString &groupId, const QString &introduction) {
            return checkCreationGrant(*m, owner, groupId, introduction);
        });
}

} // namespace orvat::standin
