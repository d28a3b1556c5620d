/*
 * Reads a share link leniently and checks that its URL is a bare token link on the expected
 * origin. fromJson fills the fields, then cuts the presentation down if the link is restricted. It
 * does not check the URL: callers must ask isOnShareOrigin before using shareUrl.
 */
#include "share_link.h"

#include "app/config/service_origins.h"
#include "share_json_text.h"

#include <QUrl>

namespace orvat {

namespace {
const Json &objectMember(const Json &json, const char *key)
{
    // Static because the function returns a reference, which a local object would leave dangling.
    static const Json empty = Json::object();
    if (!json.is_object())
        return empty;
    const auto it = json.find(key);
    return it == json.end() ? empty : *it;
}
} // namespace

QString ShareLink::restrictedMode()
{
    return QStringLiteral("restricted_placeholder");
}

bool ShareLink::restricted() const
{
    return disclosureMode == restrictedMode();
}

bool ShareLink::isOnShareOrigin(const QString &shareOrigin) const
{
    const QUrl url(shareUrl, QUrl::StrictMode);
    const QUrl origin(shareOrigin.trimmed(), QUrl::StrictMode);
    if (!ServiceOrigins::isAcceptedOrigin(url) || !ServiceOrigins::isAcceptedOrigin(origin) ||
        url.hasQuery() || url.hasFragment())
        return false;
    // Filling in the default makes an https URL without a port equal one with port 443. One
    // default serves both URLs, since the ports are compared only after the schemes have matched.
    const int defaultPort =
        url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    if (url.scheme().compare(origin.scheme(), Qt::CaseInsensitive) != 0 ||
        url.host(QUrl::FullyEncoded)
                .compare(origin.host(QUrl::FullyEncoded), Qt::CaseInsensitive) != 0 ||
        url.port(defaultPort) != origin.port(defaultPort))
        return false;
    const QString path = url.path(QUrl::FullyEncoded);
    const QString prefix = QStringLiteral("/s/");
    // "/s/abc" passes; "/s/" lacks a token and "/s/a/b" has a segment too many.
    return path.startsWith(prefix) && path.size() > prefix.size() &&
           !path.mid(prefix.size()).contains(QLatin1Char('/'));
}

ShareLink ShareLink::fromJson(const Json &json)
{
    using sharejson::plainText;
    ShareLink link;
    link.shareId = sharejson::integerOrZero(plainText(json, "share_id"));
    link.shareUrl = plainText(json, "share_url").value_or(QString());
    link.disclosureMode = plainText(json, "disclosure_mode").value_or(QString());
    link.presentation = SharePresentation::fromJson(objectMember(json, "presentation"));
    link.appTarget = ShareTarget::fromJson(objectMember(json, "app_target"));
    // Must follow the reading of disclosureMode and presentation. Starting from a fresh
    // presentation means a field added to SharePresentation later stays hidden unless it is copied
    // here.
    if (link.restricted()) {
        SharePresentation placeholder;
        placeholder.title = link.presentation.title;
        placeholder.authorName = link.presentation.authorName;
        link.presentation = placeholder;
    }
    return link;
}

} // namespace orvat
