/*
 * Decides which companion requests, routes and notifications remain usable under the three
 * switches. Requests and routes are first reduced to a path relative to the companion area, and
 * anything outside that area is allowed. The rules then run from specific to general, so their
 * order matters: the first match answers, and what no rule names stays allowed for viewing
 * history.
 */
#include "companion_availability.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace orvat {

namespace {
// The anchoring makes the pattern cover the entire text, so "/bookings/7/revise" matches a revise
// pattern but "/bookings/7/revise/x" does not.
bool matchesWhole(const QString &pattern, const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// The sales switch counts only while the service itself is on.
bool salesOpen(const CompanionSwitches &s)
{
    return s.enabled && s.salesEnabled;
}
} // namespace

std::optional<QString> companionRelativePath(const QString &path)
{
    // Read as sent: an encoded "/" inside a segment stays encoded, so an id
    // cannot pass for more segments (or fewer); dot segments are resolved as
    // the server resolves them.
    const QUrl url(path);
    const QString p = url.isValid()
                          ? url.adjusted(QUrl::NormalizePathSegments).path(QUrl::PrettyDecoded)
                          : QString();
    for (const char *prefix : {"/api/v1/companion", "/api/v2/companion", "/companion"}) {
        const QString pre = QString::fromLatin1(prefix);
        // The area itself and a path below it are tested apart, with the slash required, so
        // "/companionship" stays outside. "/api/v1/companion/quotes" becomes "/quotes", and the
        // query is already gone.
        if (p == pre)
            return QStringLiteral("/");
        if (p.startsWith(pre + QLatin1Char('/')))
            return p.mid(pre.size());
    }
    return std::nullopt;
}

bool isCompanionPath(const QString &path)
{
    return companionRelativePath(path).has_value();
}

bool allowsCompanionRequest(const CompanionSwitches &status, const QString &path,
                            const QByteArray &method)
{
    const auto rel = companionRelativePath(path);
    if (!rel)
        return true;
    const bool get = method.toUpper() == "GET";
    // Answered before the switches are looked at, so the status can still be read when everything
    // is off.
    if (*rel == QLatin1String("/status") && get)
        return true;
    // Past this line a disabled service implies that history is on, so each later "true" also
    // grants history viewing.
    if (!status.enabled && !status.historyEnabled)
        return false;
    if (*rel == QLatin1String("/quotes") || *rel == QLatin1String("/demand-quotes") ||
        *rel == QLatin1String("/direct-demand-quotes"))
        return salesOpen(status);
    // Only the list address itself is meant: with history alone, GET "/bookings" passes and POST
    // "/bookings" is refused.
    if (*rel == QLatin1String("/bookings") && !get)
        return salesOpen(status);
    if (matchesWhole(QStringLiteral("/bookings/[^/]+/(revise|requote)"), *rel))
        return salesOpen(status);
    const bool needsService =
        *rel == QLatin1String("/products") || rel->startsWith(QLatin1String("/products/")) ||
        *rel == QLatin1String("/demand-options") ||
        *rel == QLatin1String("/direct-demand-options") || *rel == QLatin1String("/requests") ||
        rel->startsWith(QLatin1String("/requests/")) ||
        *rel == QLatin1String("/provider/applications") ||
        *rel == QLatin1String("/provider/availability") ||
        rel->startsWith(QLatin1String("/provider/calendar")) ||
        matchesWhole(QStringLiteral("/bookings/[^/]+/(claim|accept)"), *rel) ||
        rel->startsWith(QLatin1String("/mall/")) ||
        *rel == QLatin1String("/invitation-campaigns") ||
        *rel == QLatin1String("/invitation-codes") || *rel == QLatin1String("/invitations/bind");
    if (needsService)
        return status.enabled;
    return true;
}

bool allowsCompanionRoute(const CompanionSwitches &status, const QString &location)
{
    const auto rel = companionRelativePath(location);
    if (!rel)
        return true;
    if (!status.enabled && !status.historyEnabled)
        return false;
    // The suffix test covers a reserve page at any depth, for example "/products/7/reserve".
    if (*rel == QLatin1String("/demands/new") || rel->endsWith(QLatin1String("/reserve")))
        return salesOpen(status);
    if (*rel == QLatin1String("/") || *rel == QLatin1String("/provider") ||
        rel->startsWith(QLatin1String("/requests/")) ||
        rel->startsWith(QLatin1String("/provider/calendar")))
        return status.enabled;
    if (*rel == QLatin1String("/benefits")) {
        // The relative path has lost its query, so the tab is read from the full location. A
        // missing tab counts as "mall", so with history alone "/benefits" is refused while
        // "/benefits?tab=orders" is allowed.
        const QUrlQuery query(QUrl(location).query());
        const QString tab = query.hasQueryItem(QStringLiteral("tab"))
                                ? query.queryItemValue(QStringLiteral("tab"), QUrl::FullyDecoded)
                                : QStringLiteral("mall");
        if (tab == QLatin1String("mall") || tab == QLatin1String("invite"))
            return status.enabled;
    }
    return true;
}

bool isCompanionNotification(const std::optional<QString> &type,
                             const std::optional<QString> &eventType)
{
    // Types use an underscore after the prefix and event types a dot; either one is enough.
    return (type && type->startsWith(QLatin1String("companion_"))) ||
           (eventType && eventType->startsWith(QLatin1String("companion.")));
}

bool isHiddenCompanionNotification(const std::optional<QString> &type,
                                   const std::optional<QString> &eventType,
                                   const std::optional<CompanionSwitches> &status)
{
    // An unknown status hides nothing.
    if (!status || !isCompanionNotification(type, eventType))
        return false;
    if (status->enabled)
        return false;
    static const QStringList kept = {
        QStringLiteral("companion_booking"), QStringLiteral("companion_order"),
        QStringLiteral("companion_replacement"), QStringLiteral("companion_delegate")};
    // With the service off, a notification survives only if history is on and its type is in the
    // list. One recognised by its event type alone has no type to look up and is hidden.
    return !status->historyEnabled || !type || !kept.contains(*type);
}

} // namespace orvat
