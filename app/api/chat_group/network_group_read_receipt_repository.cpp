/*
 * Switches read receipts of a group on or off by handing the path, the body field name, the new
 * value and the group version to the shared putGroupSwitch helper. The factory builds a repository
 * on the current network client.
 */
#include "network_group_read_receipt_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"
#include "app/session/session_store.h"
#include "chat_group_wire.h"

namespace orvat {

using namespace chatgroupwire;

NetworkGroupReadReceiptRepository::NetworkGroupReadReceiptRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<ChatGroupDetail> NetworkGroupReadReceiptRepository::update(qint64 groupId, bool enabled,
                                                                       qint64 groupVersion)
{
    // Returns the helper's task without awaiting it, so this method needs no coroutine frame of
    // its own.
    return putGroupSwitch(m_client, QStringLiteral("/chat-groups/%1/read-receipts").arg(groupId),
                          QStringLiteral("read_receipts_enabled"), enabled, groupVersion);
}

std::shared_ptr<GroupReadReceiptRepository> makeGroupReadReceiptRepository(Ref &ref)
{
    // Watched for the dependency alone: a changed session identity rebuilds the repository.
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkGroupReadReceiptRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
