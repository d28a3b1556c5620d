/*
 * Sorts addresses by origin and shape and turns the service's own into app routes. A plain detail
 * link is matched by its path or fragment, while a content share is taken from the message and
 * tied to the link by contentShare. Both ways meet in detailRoute, which accepts plural path words
 * and singular share types. A check that fails gives nothing rather than an error.
 */
#include "chat_link_policy.h"

#include "app/config/service_origins.h"
#include "app/constants/routes/app_routes.h"
#include "app/models/chat/chat_share_reference.h"

#include <QRegularExpression>

namespace orvat {

namespace {
constexpr qint64 kLargestId = 9007199254740991LL; // 2^53 - 1

// The detail route of a path word ("posts") or share type ("post").
std::optional<QString> detailRoute(const QString &kind, qint64 id)
{
    if (kind == QLatin1String("posts") || kind == QLatin1String("post"))
        return AppRoutes::postDetailPath(id);
    if (kind == QLatin1String("creators") || kind == QLatin1String("creator"))
        return AppRoutes::creatorDetailPath(id);
    if (kind == QLatin1String("communities") || kind == QLatin1String("community"))
        return AppRoutes::communityDetailPath(id);
    return std::nullopt;
}

// Share ids arrive as text, so this does the checks that the route pattern does for addresses:
// "0", "-3", "abc" and 9007199254740992 give nothing.
std::optional<QString> routeOf(const QString &shareType, const QString &id)
{
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    if (!ok || value <= 0 || value > kLargestId)
        return std::nullopt;
    return detailRoute(shareType, value);
}
} // namespace

ChatLinkPolicy::ChatLinkPolicy(QString apiOrigin, QString invitationPageUrl,
                               QStringList officialHosts)
    : m_apiOrigin(std::move(apiOrigin))
    , m_invitationPageUrl(std::move(invitationPageUrl))
    , m_officialHosts(std::move(officialHosts))
{
    // isOfficial lowers the address's host too, so both sides must be lower case for the lookup to
    // match.
    for (QString &host : m_officialHosts)
        host = host.toLower();
}

ChatLinkPolicy ChatLinkPolicy::current()
{
    return ChatLinkPolicy(ServiceOrigins::apiOrigin(), ServiceOrigins::invitationPageUrl(),
                          ServiceOrigins::officialHosts());
}

bool ChatLinkPolicy::isOfficial(const QUrl &address) const
{
    // The whole host is compared in its encoded form, so a subdomain needs its own entry in the
    // list.
    return ServiceOrigins::isAcceptedOrigin(address) &&
           m_officialHosts.contains(address.host(QUrl::FullyEncoded).toLower());
}

std::optional<QString> ChatLinkPolicy::detailPath(const QUrl &address) const
{
    // An id starts with 1 to 9, so "/posts/0" and "/posts/012" do not match and each page has one
    // spelling.
    static const QRegularExpression route(
        QStringLiteral("^/(posts|communities|creators)/([1-9][0-9]*)$"));
    if (!ServiceOrigins::isAcceptedOrigin(address) || address.hasQuery())
        return std::nullopt;
    bool allowedOrigin = false;
    // Either base is enough. A base that does not parse or is no accepted origin is passed over.
    for (const QString &base : {m_apiOrigin, m_invitationPageUrl}) {
        const auto uri = chatWebUri(base);
        if (uri && ServiceOrigins::isAcceptedOrigin(*uri) && isSameWebOrigin(*uri, address))
            allowedOrigin = true;
    }
    if (!allowedOrigin)
        return std::nullopt;

    const QString path = address.path(QUrl::FullyEncoded);
    QString routeText = path;
    // A fragment counts only on the root path: "/#/posts/12" is matched as "/posts/12". For
    // "/posts/12#top" the text becomes empty and nothing matches.
    if (address.hasFragment())
        routeText = path.isEmpty() || path == QLatin1String("/")
                        ? address.fragment(QUrl::FullyEncoded)
                        : QString();
    const auto match = route.match(routeText);
    if (!match.hasMatch())
        return std::nullopt;
    const QString kind = match.captured(1);
    bool ok = false;
    const qint64 id = match.captured(2).toLongLong(&ok);
    // The pattern already rules out zero and signs, so only the upper bound is left; `ok` is false
    // for digits beyond 64 bits.
    if (!ok || id > kLargestId)
        return std::nullopt;
    return detailRoute(kind, id);
}

std::optional<QString> ChatLinkPolicy::shareToken(const ChatMessageLink &link) const
{
    const auto reference = ChatShareReference::fromLink(link, m_apiOrigin);
    if (!reference)
        return std::nullopt;
    return reference->token;
}

std::shared_ptr<const ImContentShare>
ChatLinkPolicy::contentShare(const ImMessage &message, const ChatMessageLink &link) const
{
    const auto &share = message.share;
    // The null test must stay first, since later conditions read through `share`. Surrounding
    // blanks are allowed, but any other word beside the link makes the comparison fail.
    if (!share || !share->isValid() || message.visibility != ImMessageVisibility::normal ||
        message.kind != ImMessageKind::text || !message.mentions.isEmpty() ||
        message.text.trimmed() != link.text || !shareToken(link) ||
        !isSameWebOrigin(link.uri, QUrl(share->origin)))
        return nullptr;
    return share;
}

std::optional<QString> ChatLinkPolicy::contentSharePath(const ImMessage &message,
                                                        const ChatMessageLink &link) const
{
    const auto share = contentShare(message, link);
    if (!share)
        return std::nullopt;
    // A share of another type still counts as a content share but has no route, so callers must
    // handle an empty result.
    return routeOf(share->type, share->id);
}

} // namespace orvat
