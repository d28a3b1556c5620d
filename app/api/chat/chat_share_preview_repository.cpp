#include "chat_share_preview_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "app/models/chat/chat_share_reference.h"

#include <QUrl>

namespace orvat {

namespace {
QCoro::Task<ChatSharePreview> fetch(std::shared_ptr<NetworkClient> client, QString token,
                                    CancellationToken cancel)
{
    if (!isChatShareToken(token))
        throw FormatException(QStringLiteral("invalid share token"));
    RequestArgs args;
    args.cancelToken = cancel;
    const QString url = NetworkChatSharePreviewRepository::resolverUrl(client->apiBaseUrl(), token);
    co_return co_await client->get(url, &ChatSharePreview::fromJson, std::move(args));
}
ShareTarget availableTarget(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    const auto status = object.find("status");
    if (status == object.end() || !status->is_string() || status->get<std::string>() != "available")
        throw FormatException(QStringLiteral("share target unavailable"));
    const auto target = object.find("app_target");
    return ShareTarget::fromJson(ApiDecoders::object(target == object.end() ? Json() : *target));
}

QCoro::Task<ShareTarget> resolve(std::shared_ptr<NetworkClient> client, QString token)
{
    const QString url = NetworkChatSharePreviewRepository::resolverUrl(client->apiBaseUrl(), token);
    co_return co_await client->get(url, &availableTarget);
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
    return resolve(m_client, std::move(token));
}

QString NetworkChatSharePreviewRepository::resolverUrl(const QString &apiBaseUrl,
                                                       const QString &token)
{
    const QUrl base(apiBaseUrl);
    QUrl url;
    url.setScheme(base.scheme());
    url.setHost(base.host());
    url.setPort(base.port());
    url.setPath(QStringLiteral("/api/public/v1/shares/") +
                    QString::fromLatin1(QUrl::toPercentEncoding(token)),
                QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

std::shared_ptr<ChatSharePreviewRepository> makeChatSharePreviewRepository(Ref &ref)
{
    return std::make_shared<NetworkChatSharePreviewRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
