#include "network_notification_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/session/session_store.h"

namespace orvat {

namespace {

QCoro::Task<MessageCenterSummary> getSummary(std::shared_ptr<NetworkClient> client)
{
    co_return co_await client->get(QStringLiteral("/message-center/summary"),
                                   &MessageCenterSummary::fromJson);
}

// The parts of the session a repository is made for.
std::pair<std::optional<QString>, qint64> accountOf(const SessionState &session)
{
    return {session.userId, session.generation};
}

} // namespace

NetworkNotificationRepository::NetworkNotificationRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<MessageCenterSummary> NetworkNotificationRepository::fetchMessageCenterSummary()
{
    return getSummary(m_client);
}

std::shared_ptr<NotificationRepository> makeNotificationRepository(Ref &ref)
{
    ref.watch(sessionStoreProvider.select(accountOf));
    return std::make_shared<NetworkNotificationRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
