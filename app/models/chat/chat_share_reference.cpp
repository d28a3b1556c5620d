/*
 * Recognises share links in chat text and extracts their token. The configured API origin and the
 * link must both be accepted origins and agree on scheme, host and port; then the path must be the
 * base path, "/s/" and a token. Any mismatch gives no reference rather than an error.
 */
#include "chat_share_reference.h"

#include "app/config/service_origins.h"

#include <QRegularExpression>

namespace orvat {

namespace {
// The scheme's default stands in when no port is written, so an https address without a port
// equals one with 443. Other schemes without a port give -1.
int effectivePort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https")  ? 443
                    : scheme == QLatin1String("http") ? 80
                                                      : -1);
}
} // namespace

bool isChatShareToken(const QString &token)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return pattern.match(token).hasMatch();
}

bool isSameWebOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host(QUrl::FullyEncoded).compare(b.host(QUrl::FullyEncoded), Qt::CaseInsensitive) ==
               0 &&
           effectivePort(a) == effectivePort(b);
}

std::optional<ChatShareReference> ChatShareReference::fromLink(const ChatMessageLink &link,
                                                               const QString &apiOrigin)
{
    const auto base = chatWebUri(apiOrigin);
    if (!base || !ServiceOrigins::isAcceptedOrigin(*base))
        return std::nullopt;
    const QUrl &url = link.uri;
    if (!ServiceOrigins::isAcceptedOrigin(url) || !isSameWebOrigin(url, *base) || url.hasQuery() ||
        url.hasFragment())
        return std::nullopt;
    QString basePath = base->path(QUrl::FullyEncoded);
    // Trailing slashes go before "/s/" is added: a base path of "/api/" becomes "/api" and the
    // prefix "/api/s/", not "/api//s/".
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    const QString prefix = basePath + QStringLiteral("/s/");
    const QString path = url.path(QUrl::FullyEncoded);
    if (!path.startsWith(prefix))
        return std::nullopt;
    // The token is everything after the prefix, so a trailing slash or a further path segment
    // fails the token check.
    const QString token = path.mid(prefix.size());
    if (!isChatShareToken(token))
        return std::nullopt;
    return ChatShareReference{link, token};
}

std::optional<ChatShareReference> ChatShareReference::fromLink(const ChatMessageLink &link)
{
    return fromLink(link, ServiceOrigins::apiOrigin());
}

} // namespace orvat
