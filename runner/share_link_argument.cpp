/*
 * Turns command-line text into a share link or into nothing. The argument list must hold one
 * string, which passes length and character checks, is parsed beside the configured origin and
 * must agree with it before its path is split into prefix and token. The functions share no
 * mutable state, and each refusal is the same empty optional, so a caller cannot tell which check
 * failed.
 */
#include "share_link_argument.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

namespace orvat {

namespace {

const QString kPathPrefix = QStringLiteral("/s/");

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

// The same acceptance as the app's own rule for addresses of our service.
bool isServiceOrigin(const QUrl &origin)
{
    const QString host = origin.host(QUrl::FullyEncoded);
    if (!origin.isValid() || host.isEmpty() || !origin.userInfo().isEmpty())
        return false;
    const QString scheme = origin.scheme().toLower();
    if (isLoopbackHost(host))
        return scheme == QLatin1String("https") || scheme == QLatin1String("http");
    return scheme == QLatin1String("https") && origin.port(443) == 443;
}

bool isShareToken(const QString &token)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return pattern.match(token).hasMatch();
}

} // namespace

std::optional<QString> parseShareLink(const QString &text, const QString &shareOrigin)
{
    if (text.isEmpty() || text.size() > kShareLinkMaxLength)
        return std::nullopt;
    // QUrl forgives spaces and stray characters; a link does not carry them.
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return std::nullopt;
    }
    const QUrl origin(shareOrigin.trimmed(), QUrl::StrictMode);
    const QUrl url(text, QUrl::StrictMode);
    // The origin is checked here too, so a build with an unacceptable origin accepts no link at
    // all.
    if (!isServiceOrigin(origin) || !url.isValid() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const QString originScheme = origin.scheme().toLower();
    if (scheme != originScheme ||
        url.host(QUrl::FullyEncoded)
                .compare(origin.host(QUrl::FullyEncoded), Qt::CaseInsensitive) != 0 ||
        url.port(defaultPort(scheme)) != origin.port(defaultPort(originScheme)))
        return std::nullopt;
    const QString path = url.path(QUrl::FullyEncoded);
    if (!path.startsWith(kPathPrefix))
        return std::nullopt;
    // A trailing slash or a further path segment stays in the token and fails the pattern, which
    // has no slash.
    const QString token = path.mid(kPathPrefix.size());
    if (!isShareToken(token))
        return std::nullopt;
    QString base = origin.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                   QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + kPathPrefix + token;
}

std::optional<QString> shareLinkArgument(const QStringList &arguments, const QString &shareOrigin)
{
    if (arguments.size() != 1)
        return std::nullopt;
    return parseShareLink(arguments.first(), shareOrigin);
}

QString builtShareOrigin()
{
    return QStringLiteral(SORVANE_SHARE_ORIGIN);
}

} // namespace orvat
