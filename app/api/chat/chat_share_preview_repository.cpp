/*
 * Reads what a chat share link points to, either as a preview card or as the target it opens. The
 * preview path checks the token, builds the resolver's address and decodes the reply; the target
 * path leaves all of this to the shared share resolver.
 */
#include "chat_share_preview_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/share/share_resolver.h"
#include "app/core/errors/format_exception.h"
#include "app/models/chat/chat_share_reference.h"

namespace orvat {

namespace {
// Works on its own copies of client, token and cancel token, so a running load doesn't need the
// repository to stay alive.
QCoro::Task<ChatSharePreview> fetch(std::shared_ptr<NetworkClient> client, QString token,
                                    CancellationToken cancel)
{
    // Thrown inside the coroutine, so the caller meets it when awaiting the task, not at the call
    // to load().
    if (!isChatShareToken(token))
        throw FormatException(QStringLiteral("invalid share token"));
    RequestArgs args;
    args.cancelToken = cancel;
    const QString url = NetworkChatSharePreviewRepository::resolverUrl(client->apiBaseUrl(), token);
    co_return co_await client->get(url, &ChatSharePreview::fromJson, std::move(args));
}
} // namespace

NetworkChatSharePreviewRepository::NetworkChatSharePreviewRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<ChatSharePreview> NetworkChatSharePreviewRepository::load(QString token,
                                                                      CancellationToken cancel)
{
    return fetch(m_client, std::move(token), std::move(cancel));
}

QCoro::Task<ShareTarget> NetworkChatSharePreviewRepository::resolveTarget(QString token)
{
    return resolveShareTarget(m_client, std::move(token));
}

QString NetworkChatSharePreviewRepository::resolverUrl(const QString &apiBaseUrl,
                                                       const QString &token)
{
    return shareResolverUrl(apiBaseUrl, token);
}

std::shared_ptr<ChatSharePreviewRepository> makeChatSharePreviewRepository(Ref &ref)
{
    return std::make_shared<NetworkChatSharePreviewRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
