#include "network_chat_group_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/im/cursor_page_json.h"
#include "app/session/session_store.h"

namespace orvat {

NetworkChatGroupRepository::NetworkChatGroupRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<CursorPage<ChatGroupSummary>>
NetworkChatGroupRepository::fetchMine(std::optional<QString> cursor, int limit,
                                      std::optional<QString> providerGroupId)
{
    return request(m_client, cursor.value_or(QString()).trimmed(), limit,
                   providerGroupId.value_or(QString()).trimmed());
}

QCoro::Task<CursorPage<ChatGroupSummary>>
NetworkChatGroupRepository::request(std::shared_ptr<NetworkClient> client, QString cursor,
                                    int limit, QString providerGroupId)
{
    RequestArgs args;
    args.queryParameters = nlohmann::json::object();
    args.queryParameters["status"] = "active";
    if (!cursor.isEmpty())
        args.queryParameters["cursor"] = cursor.toStdString();
    if (!providerGroupId.isEmpty())
        args.queryParameters["provider_group_id"] = providerGroupId.toStdString();
    args.queryParameters["limit"] = limit;
    co_return co_await client->get(QStringLiteral("/me/chat-groups"),
                                   &NetworkChatGroupRepository::decodePage, std::move(args));
}

CursorPage<ChatGroupSummary> NetworkChatGroupRepository::decodePage(const nlohmann::json &data)
{
    return decodeCursorPage(data, &ChatGroupSummary::fromJson);
}

std::shared_ptr<ChatGroupRepository> makeChatGroupRepository(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkChatGroupRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
