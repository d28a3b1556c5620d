/*
 * Turns a share token into the target it opens. The URL is built from the client's API base,
 * keeping its origin but replacing its path, and the answer is decoded only if the share is
 * available.
 */
#include "share_resolver.h"

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"

#include <QUrl>

namespace orvat {

namespace {
ShareTarget availableTarget(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    const auto status = object.find("status");
    // Checked before "app_target" is read, so a share that is not available fails as such even
    // when it has no target. A missing or non-string status counts as unavailable too.
    if (status == object.end() || !status->is_string() || status->get<std::string>() != "available")
        throw FormatException(QStringLiteral("share target unavailable"));
    const auto target = object.find("app_target");
    // A missing target becomes a null value, which the object decoder then turns down like any
    // other non-object.
    return ShareTarget::fromJson(ApiDecoders::object(target == object.end() ? Json() : *target));
}
} // namespace

QString shareResolverUrl(const QString &apiBaseUrl, const QString &token)
{
    const QUrl base(apiBaseUrl);
    QUrl url;
    url.setScheme(base.scheme());
    url.setHost(base.host());
    // port() is -1 when the base names none, and setPort(-1) leaves the port out again.
    url.setPort(base.port());
    // The token is already encoded, so "a/b" arrives as "a%2Fb" and stays one segment. StrictMode
    // keeps that escape; the default decoded mode would encode its percent sign again, giving
    // "a%252Fb".
    url.setPath(QStringLiteral("/api/public/v1/shares/") +
                    QString::fromLatin1(QUrl::toPercentEncoding(token)),
                QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

QCoro::Task<ShareTarget> resolveShareTarget(std::shared_ptr<NetworkClient> client, QString token)
{
    const QString url = shareResolverUrl(client->apiBaseUrl(), token);
    co_return co_await client->get(url, &availableTarget);
}

} // namespace orvat
