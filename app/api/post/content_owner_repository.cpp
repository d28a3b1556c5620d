/*
 * Deletes one content item, named by type and id, through a URL obtained from
 * contentPolicyEndpoint.
 */
#include "content_owner_repository.h"

#include "app/api/client/content_policy_endpoint.h"
#include "app/api/client/network_client_provider.h"

#include <QUrl>

namespace orvat {

namespace {
// Drops the bool so callers get a plain task; a failure of the deletion still reaches them through
// the await.
QCoro::Task<> awaitDeletion(QCoro::Task<bool> deletion)
{
    co_await std::move(deletion);
}

// Each part is one path segment, whatever characters it holds.
QString segment(const QString &text)
{
    // A slash is encoded too: the id "a/b" becomes "a%2Fb" and adds no path level.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
} // namespace

NetworkContentOwnerRepository::NetworkContentOwnerRepository(NetworkClient client)
    : m_client(std::move(client))
{}

QCoro::Task<> NetworkContentOwnerRepository::deleteContent(QString contentType, QString id)
{
    const QString url =
        contentPolicyEndpoint(m_client, QStringLiteral("/me/content/") + segment(contentType) +
                                            QLatin1Char('/') + segment(id));
    // The decoder ignores the reply's content; its true only gives the call a result type.
    return awaitDeletion(m_client.deleteResource(url, [](const nlohmann::json &) { return true; }));
}

std::shared_ptr<ContentOwnerRepository> makeContentOwnerRepository(Ref &ref)
{
    return std::make_shared<NetworkContentOwnerRepository>(*ref.watch(networkClientProvider));
}

} // namespace orvat
