/*
 * Finds a group by its code and switches whether it can be found that way. A search takes the
 * first item of the answer and yields nothing when there is none. The switch goes through a helper
 * shared with other group settings, guarded by the group version the caller read, and returns the
 * group's detail.
 */
#include "network_group_discovery_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"
#include "app/session/session_store.h"
#include "chat_group_wire.h"

namespace orvat {

using namespace chatgroupwire;

namespace {

// A missing, non-array or empty "items" means no match and gives nullopt, not an error. The end
// test must come first, since the iterator may not be dereferenced before it. Items after the
// first are ignored.
std::optional<ChatGroupSummary> decodeFirst(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    const auto items = object.find("items");
    if (items == object.end() || !items->is_array() || items->empty())
        return std::nullopt;
    return ChatGroupSummary::fromJson(ApiDecoders::object(items->front()));
}

QCoro::Task<std::optional<ChatGroupSummary>> getSearch(std::shared_ptr<NetworkClient> client,
                                                       QString groupCode)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    // Sent exactly as given; nothing here trims or checks the code.
    args.queryParameters["group_code"] = groupCode.toStdString();
    co_return co_await client->get(QStringLiteral("/chat-groups/search"), &decodeFirst,
                                   std::move(args));
}

} // namespace

NetworkGroupDiscoveryRepository::NetworkGroupDiscoveryRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<std::optional<ChatGroupSummary>>
NetworkGroupDiscoveryRepository::search(QString groupCode)
{
    return getSearch(m_client, std::move(groupCode));
}

QCoro::Task<ChatGroupDetail> NetworkGroupDiscoveryRepository::update(qint64 groupId, bool enabled,
                                                                     qint64 groupVersion)
{
    return putGroupSwitch(m_client, QStringLiteral("/chat-groups/%1/discovery").arg(groupId),
                          QStringLiteral("search_by_code_enabled"), enabled, groupVersion);
}

std::shared_ptr<GroupDiscoveryRepository> makeGroupDiscoveryRepository(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkGroupDiscoveryRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
