// Links from outside: the web links found in a chat text and the service's own
// among them (detail links, share links), the share link the command line and
// later starts hand over, and the router's reading of a location.
//
// Input: any bytes, read as one UTF-8 text (a chat message, a link, a location).
// Invariants:
// - nothing crashes or trips a sanitizer, and nothing throws;
// - the links found in a text lie in it, in order and apart, each its own
//   text, with a safe http(s) address; a share token found in one has the
//   token's form;
// - a detail link's route is a location the router reads;
// - a share link the runner passes on is the origin, "/s/" and its token, it
//   passes again unchanged, and the app takes the same token from it;
// - a location the router reads reads the same from the text it normalises
//   to and from the text it is built back into; any text survives as a path
//   segment, a query item and a search keyword;
// - matching a location against a route table gives parameters that are the
//   location's own decoded segments.

#include "app/constants/routes/app_routes.h"
#include "app/models/chat/chat_share_reference.h"
#include "app/services/app_links/app_link_receiver.h"
#include "app/services/chat/chat_link_policy.h"
#include "app/utils/chat_message_links.h"
#include "framework/routing/route_location.h"
#include "framework/routing/route_tree.h"
#include "fuzz/support/fuzz_check.h"
#include "runner/share_link_argument.h"

#include <QRegularExpression>
#include <cstddef>
#include <cstdint>

using namespace orvat;

namespace {

const QString kApiOrigin = QStringLiteral("https://api.sorvane.example");
const QString kLoopbackOrigin = QStringLiteral("http://127.0.0.1:28631");

bool isToken(const QString &token)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return pattern.match(token).hasMatch();
}

bool isWebAddress(const QUrl &uri)
{
    const QString scheme = uri.scheme();
    return uri.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !uri.host().isEmpty() && uri.userInfo().isEmpty();
}

void checkChatLinks(const QString &text)
{
    const ChatLinkPolicy policy(kApiOrigin, QStringLiteral("https://www.sorvane.example/invite.html"),
                                {QStringLiteral("sorvane.example")});
    int end = 0;
    for (const ChatMessageLink &link : parseChatMessageLinks(text)) {
        fuzz::check(link.start >= end && link.start < link.end && link.end <= text.size(),
                    "links lie in the text, in order and apart");
        fuzz::check(text.mid(link.start, link.end - link.start) == link.text,
                    "a link is the text it was found at");
        fuzz::check(isWebAddress(link.uri), "a link found is a safe http(s) address");
        if (const auto token = policy.shareToken(link))
            fuzz::check(isToken(*token), "a share token has the token's form");
        end = link.end;
    }
    if (const auto uri = chatWebUri(text)) {
        fuzz::check(isWebAddress(*uri), "an accepted link text is a safe http(s) address");
        policy.isOfficial(*uri);
        if (const auto route = policy.detailPath(*uri))
            fuzz::check(RouteLocation::parse(*route).has_value(),
                        "a detail link's route is a location the router reads");
    }
}

void checkShareLink(const QString &text, const QString &origin)
{
    const std::optional<QString> link = parseShareLink(text, origin);
    if (!link)
        return;
    const QString token = link->right(43);
    fuzz::check(isToken(token) && *link == origin + QStringLiteral("/s/") + token,
                "a share link passed on is the origin, /s/ and its token");
    fuzz::check(parseShareLink(*link, origin) == link, "a share link passed on passes again");
    fuzz::check(shareTokenOfAppLink(*link, origin) == token,
                "the app takes the token of the share link the runner passes on");
}

bool sameLocation(const RouteLocation &a, const RouteLocation &b)
{
    return a.segments() == b.segments() && a.query() == b.query();
}

void checkLocation(const QString &text)
{
    if (const auto location = RouteLocation::parse(text)) {
        const auto normalised = RouteLocation::parse(location->uri());
        fuzz::check(normalised && sameLocation(*location, *normalised),
                    "a location reads the same from the text it normalises to");
        const auto built =
            RouteLocation::parse(RouteLocation::build(location->segments(), location->query()));
        fuzz::check(built && sameLocation(*location, *built),
                    "a location reads the same from the text it is built back into");
    }
    if (!text.isEmpty()) {
        const auto carried = RouteLocation::parse(
            RouteLocation::build({QStringLiteral("s"), text}, {{text, text}}));
        fuzz::check(carried && carried->segments() == QStringList{QStringLiteral("s"), text} &&
                        carried->query() == QueryItems{{text, text}},
                    "any text survives as a path segment and a query item");
    }
    const auto search = RouteLocation::parse(AppRoutes::searchResultsPath(text));
    fuzz::check(search && search->query().value(0).second == text.trimmed(),
                "any keyword survives into the search results' location");
}

// A route whose page is never built: only matching is looked at.
Route route(const char *path, const char *name, std::vector<Route> children = {})
{
    return Route{QString::fromLatin1(path), QString::fromLatin1(name),
                 [](const RouteState &) -> QWidget * { return nullptr; }, {},
                 std::move(children)};
}

const RouteTree &routeTable()
{
    static const RouteTree tree({
        route("/posts/:post_id", "post"),
        route("/communities/:community_id", "community",
              {route("report-tasks/:case_id", "case")}),
        route("/companion/bookings/:booking_id", "booking"),
        route("/mine", "mine", {route("settings", "settings")}),
        route("/s/:token", "share"),
    });
    return tree;
}

void checkRouteMatch(const QString &text)
{
    const auto location = RouteLocation::parse(text);
    if (!location)
        return;
    const auto match = routeTable().match(*location);
    if (!match)
        return;
    const QStringList segments = location->segments();
    const MatchedLevel &leaf = match->levels.back();
    const QStringList pattern = leaf.node->pattern.split(u'/', Qt::SkipEmptyParts);
    fuzz::check(pattern.size() == segments.size(), "a match covers the whole path");
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i].startsWith(u':'))
            fuzz::check(leaf.parameters.value(pattern[i].mid(1)) == segments[i],
                        "a parameter is the location's own decoded segment");
        else
            fuzz::check(pattern[i] == segments[i], "a literal segment matches itself");
    }
    const RouteState state = match->leafState(*location, {});
    try {
        for (const QString &key : leaf.parameters.keys())
            state.pathInteger(key);
    } catch (const std::invalid_argument &) {
        // A parameter that is no integer: the router shows its error page.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    checkChatLinks(text);
    checkShareLink(text, kApiOrigin);
    checkShareLink(text, kLoopbackOrigin);
    checkLocation(text);
    checkRouteMatch(text);
    return 0;
}
