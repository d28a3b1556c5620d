#include "network_group_read_receipt_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"
#include "app/session/session_store.h"
#include "chat_group_wire.h"

namespace orvat {

using namespace chatgroupwire;

namespace {

ChatGroupDetail decodeDetail(const Json &data)
{
    return ChatGroupDetail::fromJson(ApiDecoders::object(data));
}

QCoro::Task<ChatGroupDetail> putReadReceipts(std::shared_ptr<NetworkClient> client, qint64 groupId,
                                             bool enabled, qint64 groupVersion)
{
    RequestArgs args;
    setIfMatch(args, groupVersion);
    OrderedJson body = OrderedJson::object();
    body["read_receipts_enabled"] = enabled;
    args.data = std::move(body);
    const QString path = QStringLiteral("/chat-groups/%1/read-receipts").arg(groupId);
    co_return co_await client->put(path, &decodeDetail, std::move(args));
}

} // namespace

NetworkGroupReadReceiptRepository::NetworkGroupReadReceiptRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<ChatGroupDetail> NetworkGroupReadReceiptRepository::update(qint64 groupId, bool enabled,
                                                                       qint64 groupVersion)
{
    return putReadReceipts(m_client, groupId, enabled, groupVersion);
}

std::shared_ptr<GroupReadReceiptRepository> makeGroupReadReceiptRepository(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkGroupReadReceiptRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
