/*
 * Creates chat groups over the REST client and finds an existing one by its IM group id. Creation
 * first yields an authorization, which can be requested again by group id; a confirmation then
 * reports the IM group id to the service. The lookup chains a list query, that same confirmation
 * where it is still due, and a detail read, and returns only a group the user can enter. The
 * member methods hand the shared client and their arguments by value to free coroutines, so a
 * running request does not depend on the repository object.
 */
#include "app/utils/argument_error.h"
#include "chat_group_wire.h"
#include "network_chat_group_repository.h"

namespace orvat {

using namespace chatgroupwire;

namespace {

ChatGroupCreateAuthorization decodeAuthorization(const Json &data)
{
    return ChatGroupCreateAuthorization::fromJson(ApiDecoders::object(data));
}

ChatGroupCreationBootstrap decodeBootstrap(const Json &data)
{
    return ChatGroupCreationBootstrap::fromJson(ApiDecoders::object(data));
}

QCoro::Task<ChatGroupCreateAuthorization> postGroup(std::shared_ptr<NetworkClient> client,
                                                    QString key, QList<ChatGroupInvitee> invitees,
                                                    std::optional<QString> avatarAssetId)
{
    // No name: the service names the group.
    OrderedJson body = OrderedJson::object();
    if (const auto avatar = nonBlank(avatarAssetId))
        body["avatar_asset_id"] = avatar->toStdString();
    OrderedJson list = OrderedJson::array();
    // Ordering by user id makes the body independent of the order the caller picked people in, so
    // a repeat under the same key carries the same list.
    for (const ChatGroupInvitee &invitee :
         normalizeChatGroupInvitees(invitees, InviteeOrder::ByUserId))
        list.push_back(invitee.toRequestJson());
    body["initial_invitees"] = std::move(list);
    RequestArgs args;
    args.data = std::move(body);
    setIdempotencyKey(args, key);
    co_return co_await client->post(QStringLiteral("/chat-groups"), &decodeAuthorization,
                                    std::move(args));
}

QCoro::Task<ChatGroupCreateAuthorization> postRecovery(std::shared_ptr<NetworkClient> client,
                                                       qint64 groupId)
{
    const QString path =
        QStringLiteral("/chat-groups/%1/client-creation-authorization").arg(groupId);
    const ChatGroupCreateAuthorization authorization =
        co_await client->post(path, &decodeAuthorization);
    // The answer must be for the group that was asked about: a request for 12 answered with 13
    // throws, so a caller never continues with another group's authorization.
    if (authorization.id != groupId)
        throw FormatException(QStringLiteral("建群授权返回的群标识不一致"));
    co_return authorization;
}

QCoro::Task<> putConfirmation(std::shared_ptr<NetworkClient> client, qint64 groupId,
                              QString imGroupId)
{
    OrderedJson body = OrderedJson::object();
    body["provider_group_id"] = imGroupId.toStdString();
    RequestArgs args;
    args.data = std::move(body);
    const QString path =
        QStringLiteral("/chat-groups/%1/client-creation-confirmation").arg(groupId);
    // The answer's data is not used; returning normally is the whole result, and a failure arrives
    // as an exception.
    co_await client->put(path, &ignoreData, std::move(args));
}

QCoro::Task<ChatGroupCreationBootstrap> getBootstrap(std::shared_ptr<NetworkClient> client)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    // Narrows the list to active groups the user manages. No cursor is sent, so this asks for the
    // first page only.
    args.queryParameters["status"] = "active";
    args.queryParameters["managed_only"] = true;
    co_return co_await client->get(QStringLiteral("/me/chat-groups"), &decodeBootstrap,
                                   std::move(args));
}

// Recognises a group whose confirmation is still outstanding: disabled, owned by the viewer and
// without an IM group id. The id must be absent; one that is present but blank does not count.
bool isOwnersUnconfirmedGroup(const ChatGroupSummary &summary)
{
    return summary.status == QStringLiteral("disabled") &&
           summary.viewerRole == QStringLiteral("owner") && !summary.providerGroupId;
}

QCoro::Task<std::optional<ChatGroupDetail>>
findActive(std::shared_ptr<NetworkClient> client, std::shared_ptr<ImageUploadRepository> uploads,
           QString imGroupId)
{
    const QString id = imGroupId.trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    // Lives in this coroutine's frame, so it stays valid across the awaits below, and it shares
    // the caller's client and uploads.
    NetworkChatGroupRepository repository(client, uploads);
    ChatGroupMineQuery query;
    query.limit = 1;
    query.providerGroupId = id;
    const CursorPage<ChatGroupSummary> page = co_await repository.fetchMine(query);
    // An empty page means no match and gives an empty result, whereas a failed request throws to
    // the caller.
    if (page.items.size() != 1)
        co_return std::nullopt;
    const ChatGroupSummary summary = page.items.first();
    if (summary.membershipStatus != QStringLiteral("active"))
        co_return std::nullopt;
    // Either the group is active and already carries this id, or it is the viewer's own group
    // awaiting confirmation. Everything else is treated as not found.
    const bool confirmed = summary.status == QStringLiteral("active") &&
                           summary.providerGroupId.value_or(QString()).trimmed() == id;
    const bool unconfirmed = isOwnersUnconfirmedGroup(summary);
    if (!confirmed && !unconfirmed)
        co_return std::nullopt;
    // Must come before the detail read, because the check after it demands an active group that
    // carries this id, which an unconfirmed one does not have.
    if (unconfirmed)
        co_await repository.confirmClientCreation(summary.id, id);
    const ChatGroupDetail detail = co_await repository.fetchDetail(summary.id, id);
    // Checked again on the detail, since the summary may predate the confirmation and the group
    // can change between the two requests.
    const bool enterable = detail.id == summary.id && detail.canEnterChat && detail.isActive() &&
                           detail.isJoined() &&
                           detail.providerGroupId.value_or(QString()).trimmed() == id;
    if (!enterable)
        co_return std::nullopt;
    co_return detail;
}

} // namespace

QCoro::Task<ChatGroupCreateAuthorization>
NetworkChatGroupRepository::createGroup(QString key, QList<ChatGroupInvitee> invitees,
                                        std::optional<QString> avatarAssetId)
{
    return postGroup(m_client, std::move(key), std::move(invitees), std::move(avatarAssetId));
}

QCoro::Task<ChatGroupCreateAuthorization>
NetworkChatGroupRepository::recoverClientCreationAuthorization(qint64 groupId)
{
    return postRecovery(m_client, groupId);
}

QCoro::Task<> NetworkChatGroupRepository::confirmClientCreation(qint64 groupId, QString imGroupId)
{
    // This method is not itself a coroutine, so the ArgumentError is thrown by the call, before
    // there is a task to await. A group id of 0 or below is refused, as is an IM group id of
    // nothing but spaces.
    const QString trimmed = imGroupId.trimmed();
    if (groupId <= 0 || trimmed.isEmpty())
        throw ArgumentError(QString::number(groupId), QStringLiteral("groupId"),
                            QStringLiteral("client group creation confirmation is incomplete"));
    return putConfirmation(m_client, groupId, trimmed);
}

QCoro::Task<ChatGroupCreationBootstrap> NetworkChatGroupRepository::fetchCreationBootstrap()
{
    return getBootstrap(m_client);
}

QCoro::Task<std::optional<ChatGroupDetail>>
NetworkChatGroupRepository::findActiveByProviderGroupId(QString imGroupId)
{
    return findActive(m_client, m_uploads, std::move(imGroupId));
}

} // namespace orvat
