/*
 * Holds the read side of the group repository, together with its constructor and factory. A public
 * method passes the shared client and its arguments to a free coroutine, which fills the query,
 * awaits the GET and lets a decoder turn the JSON into a typed result. Two of the list reads also
 * name an offline section and view. Nothing is kept between calls, so reads need no order among
 * themselves.
 */
#include "network_chat_group_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/session/session_store.h"
#include "chat_group_wire.h"

namespace orvat {

using namespace chatgroupwire;

namespace {

CursorPage<ChatGroupSummary> decodeSummaries(const Json &data)
{
    return CursorPage<ChatGroupSummary>::fromJson(data, &ChatGroupSummary::fromJson);
}

CursorPage<ChatGroupMember> decodeMembers(const Json &data)
{
    return CursorPage<ChatGroupMember>::fromJson(data, &ChatGroupMember::fromJson);
}

ChatGroupDetail decodeDetail(const Json &data)
{
    return ChatGroupDetail::fromJson(ApiDecoders::object(data));
}

ChatGroupConversationPreference decodePreference(const Json &data)
{
    return ChatGroupConversationPreference::fromJson(ApiDecoders::object(data));
}

// A free function rather than a member coroutine: the coroutine frame holds its own client pointer
// and arguments, so a read under way does not depend on the repository object still existing.
QCoro::Task<ChatGroupDetail> getDetail(std::shared_ptr<NetworkClient> client, qint64 groupId,
                                       std::optional<QString> providerGroupId)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    addTrimmed(args.queryParameters, "provider_group_id", providerGroupId);
    const QString path = QStringLiteral("/chat-groups/%1").arg(groupId);
    co_return co_await client->get(path, &decodeDetail, std::move(args));
}

// Lists the viewer's active groups. With scope managed, limit 30 and no provider group id, the
// query holds status=active, managed_only=true and limit=30, and the offline view is
// "groups:managed".
QCoro::Task<CursorPage<ChatGroupSummary>> getMine(std::shared_ptr<NetworkClient> client,
                                                  ChatGroupMineQuery query)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    args.queryParameters["status"] = "active";
    addTrimmed(args.queryParameters, "cursor", query.cursor);
    addTrimmed(args.queryParameters, "provider_group_id", query.providerGroupId);
    // The flag is sent for the managed scope alone; for another scope the key is left out rather
    // than sent as false.
    if (query.scope == ChatGroupListScope::managed)
        args.queryParameters["managed_only"] = true;
    args.queryParameters["limit"] = query.limit;
    // A read of one IM group must never show, nor leave behind, a stored copy.
    if (!nonBlank(query.providerGroupId)) {
        args.offlineSection = QStringLiteral("groups");
        // Managed and joined lists answer the same path with different contents, so each needs its
        // own view name or one could stand in for the other.
        args.offlineView = query.scope == ChatGroupListScope::managed
                               ? QStringLiteral("groups:managed")
                               : QStringLiteral("groups:joined");
    }
    co_return co_await client->get(QStringLiteral("/me/chat-groups"), &decodeSummaries,
                                   std::move(args));
}

QCoro::Task<CursorPage<ChatGroupSummary>> getRecommendations(std::shared_ptr<NetworkClient> client,
                                                             std::optional<QString> cursor)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    addTrimmed(args.queryParameters, "cursor", cursor);
    args.queryParameters["limit"] = 50;
    // Shares the "groups" section with the viewer's own lists, but under a separate view name, so
    // the two kinds of list stay apart.
    args.offlineSection = QStringLiteral("groups");
    args.offlineView = QStringLiteral("groups:recommended");
    co_return co_await client->get(QStringLiteral("/chat-groups/recommendations"), &decodeSummaries,
                                   std::move(args));
}

QCoro::Task<CursorPage<ChatGroupMember>> getMembers(std::shared_ptr<NetworkClient> client,
                                                    qint64 groupId, ChatGroupMembersQuery query)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    // An empty role counts as no filter, just like an absent one. Other text is sent as given,
    // without trimming here.
    if (query.role && !query.role->isEmpty())
        args.queryParameters["role"] = query.role->toStdString();
    // Fixed for this read: the role and keyword filters narrow the active members and cannot bring
    // in others.
    args.queryParameters["status"] = "active";
    addTrimmed(args.queryParameters, "cursor", query.cursor);
    addTrimmed(args.queryParameters, "keyword", query.keyword);
    args.queryParameters["limit"] = 50;
    const QString path = QStringLiteral("/chat-groups/%1/members").arg(groupId);
    co_return co_await client->get(path, &decodeMembers, std::move(args));
}

QCoro::Task<ChatGroupConversationPreference> getPreference(std::shared_ptr<NetworkClient> client,
                                                           qint64 groupId)
{
    // The write of this preference uses the same path, so a change here has to be made there too.
    const QString path = QStringLiteral("/me/chat_groups/%1/conversation_preferences").arg(groupId);
    co_return co_await client->get(path, &decodePreference);
}

} // namespace

// Both dependencies are shared. The reads in this part of the class use the client alone; the
// upload repository serves report evidence.
NetworkChatGroupRepository::NetworkChatGroupRepository(
    std::shared_ptr<NetworkClient> client, std::shared_ptr<ImageUploadRepository> uploads)
    : m_client(std::move(client))
    , m_uploads(std::move(uploads))
{}

// Not a coroutine itself: it returns the task made by getDetail, so no frame holds a pointer to
// this object. The other fetch methods here follow the same pattern, which a co_await in their
// bodies would break.
QCoro::Task<ChatGroupDetail>
NetworkChatGroupRepository::fetchDetail(qint64 groupId, std::optional<QString> providerGroupId)
{
    return getDetail(m_client, groupId, std::move(providerGroupId));
}

QCoro::Task<CursorPage<ChatGroupSummary>>
NetworkChatGroupRepository::fetchMine(ChatGroupMineQuery query)
{
    return getMine(m_client, std::move(query));
}

QCoro::Task<CursorPage<ChatGroupSummary>>
NetworkChatGroupRepository::fetchRecommendations(std::optional<QString> cursor)
{
    return getRecommendations(m_client, std::move(cursor));
}

QCoro::Task<CursorPage<ChatGroupMember>>
NetworkChatGroupRepository::fetchMembers(qint64 groupId, ChatGroupMembersQuery query)
{
    return getMembers(m_client, groupId, std::move(query));
}

QCoro::Task<ChatGroupConversationPreference>
NetworkChatGroupRepository::fetchConversationPreference(qint64 groupId)
{
    return getPreference(m_client, groupId);
}

std::shared_ptr<ChatGroupRepository> makeChatGroupRepository(Ref &ref)
{
    // Watched without using the value, before the client and upload providers are watched for the
    // objects they give.
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkChatGroupRepository>(ref.watch(networkClientProvider),
                                                        ref.watch(imageUploadRepositoryProvider));
}

} // namespace orvat
