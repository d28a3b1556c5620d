/*
 * Reads one page of the members offered when someone mentions a person in a group. The method
 * hands its arguments to a free coroutine, which builds the query, sends the GET and decodes the
 * answer into a cursor page. The factory at the end builds the repository from the providers it
 * watches.
 */
#include "network_chat_group_mention_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/session/session_store.h"
#include "chat_group_wire.h"

namespace orvat {

namespace {

CursorPage<ChatGroupMember> decodeCandidates(const Json &data)
{
    return CursorPage<ChatGroupMember>::fromJson(data, &ChatGroupMember::fromJson);
}

// Takes its arguments by value, so the suspended coroutine owns them and a shared hold on the
// client, and never reads the repository itself.
QCoro::Task<CursorPage<ChatGroupMember>> getCandidates(std::shared_ptr<NetworkClient> client,
                                                       qint64 groupId,
                                                       std::optional<QString> cursor,
                                                       std::optional<QString> keyword)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    chatgroupwire::addTrimmed(args.queryParameters, "keyword", keyword);
    chatgroupwire::addTrimmed(args.queryParameters, "cursor", cursor);
    args.queryParameters["limit"] = 20;
    const QString path = QStringLiteral("/chat-groups/%1/mention-candidates").arg(groupId);
    co_return co_await client->get(path, &decodeCandidates, std::move(args));
}

} // namespace

NetworkChatGroupMentionRepository::NetworkChatGroupMentionRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<CursorPage<ChatGroupMember>>
NetworkChatGroupMentionRepository::fetchCandidates(qint64 groupId, std::optional<QString> cursor,
                                                   std::optional<QString> keyword)
{
    return getCandidates(m_client, groupId, std::move(cursor), std::move(keyword));
}

std::shared_ptr<ChatGroupMentionRepository> makeChatGroupMentionRepository(Ref &ref)
{
    // The returned value is dropped; the line counts only for the watch it places on the session
    // identity.
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkChatGroupMentionRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
