/*
 * Decides whether a link may be opened; text is trimmed and parsed first, then held to the same
 * check as a ready-made QUrl.
 */
#include "outside_link.h"

namespace orvat {

bool isOutsideWebLink(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    if (url.host(QUrl::FullyEncoded).isEmpty())
        return false;
    // An "@" with nothing before it still hides where the link goes.
    if (!url.userInfo().isEmpty() || url.authority().contains(QLatin1Char('@')))
        return false;
    // port() gives -1 when the link names none, which passes; an explicit 0 does not.
    const int port = url.port();
    return port == -1 || (port >= 1 && port <= 65535);
}

std::optional<QUrl> outsideWebLink(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Strict parsing leaves malformed text invalid instead of repairing it.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!isOutsideWebLink(url))
        return std::nullopt;
    return url;
}

} // namespace orvat
