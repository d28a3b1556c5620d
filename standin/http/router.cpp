/*
 * Finds the route for a request, runs its handler and turns the outcome into a reply plus what the
 * log needs. dispatch first applies the control check, then tries the routes in the order added,
 * then authenticates if the route needs it, and only then calls the handler. Exceptions thrown by
 * the authenticator or a handler end here as error envelopes.
 */
#include "router.h"

namespace orvat::standin {

namespace {
// The refusal of a control request a web page could have sent, if it is one.
std::optional<ApiError> controlRefusal(const Request &request)
{
    // Segments are already decoded, so an encoded spelling of control is caught as well; value(0)
    // gives an empty string when there are no segments.
    if (request.segments.value(0) != QLatin1String("control"))
        return std::nullopt;
    if (request.header("origin") || request.header("sec-fetch-site"))
        return ApiError(403, 40301, QStringLiteral("控制接口不接受网页请求"));
    const bool reads = request.method == "GET" || request.method == "HEAD";
    if (reads && request.body.isEmpty())
        return std::nullopt;
    const QByteArray type = request.header("content-type").value_or(QByteArray());
    if (type.split(';').first().trimmed().toLower() != "application/json")
        return ApiError::unsupportedMediaType();
    return std::nullopt;
}
} // namespace

Router::Router(Authenticator authenticator)
    : m_authenticator(std::move(authenticator))
{}

void Router::add(const QByteArray &method, const QString &pattern, Access access, Handler handler)
{
    m_routes.push_back(
        Route{method, pattern, Request::segmentsOf(pattern), access, std::move(handler)});
}

QList<std::pair<QByteArray, QString>> Router::routes() const
{
    QList<std::pair<QByteArray, QString>> out;
    for (const Route &route : m_routes)
        out.append({route.method, route.pattern});
    return out;
}

// Gives the placeholder values in pattern order, or nothing on a mismatch. /items/{id} against
// /items/7 gives 7; /items/ does not match, since a placeholder takes no empty segment.
std::optional<QStringList> Router::match(const Route &route, const QStringList &segments)
{
    if (route.segments.size() != segments.size())
        return std::nullopt;
    QStringList params;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &expected = route.segments[i];
        if (expected.startsWith(QLatin1Char('{')) && expected.endsWith(QLatin1Char('}'))) {
            if (segments[i].isEmpty())
                return std::nullopt;
            params.append(segments[i]);
        } else if (expected != segments[i]) {
            return std::nullopt;
        }
    }
    return params;
}

Router::Result Router::dispatch(const Request &request) const
{
    if (const std::optional<ApiError> refusal = controlRefusal(request))
        return {Reply::failure(*refusal), QStringLiteral("/control/-"), {}, refusal->code()};
    const Route *found = nullptr;
    QStringList params;
    QList<QByteArray> allowed;
    for (const Route &route : m_routes) {
        auto matched = match(route, request.segments);
        if (!matched)
            continue;
        // Collects the methods of routes whose path fits, which later tells 404 from 405 and fills
        // Allow. A HEAD request on a path with only a GET route ends as 405, as methods are
        // compared exactly.
        allowed.append(route.method);
        if (route.method == request.method) {
            found = &route;
            params = std::move(*matched);
            break;
        }
    }
    if (!found && allowed.isEmpty()) {
        const ApiError error = ApiError::unknownPath();
        return {Reply::failure(error), QStringLiteral("-"), {}, error.code()};
    }
    if (!found) {
        const ApiError error = ApiError::methodNotAllowed();
        Reply reply = Reply::failure(error);
        reply.headers.append({"Allow", allowed.join(", ")});
        return {std::move(reply), QStringLiteral("-"), {}, error.code()};
    }

    try {
        RouteContext context{request, std::move(params), std::nullopt};
        // Inside the try, so a refusal by the authenticator becomes a reply with the route's
        // pattern.
        if (found->access == Access::SignedIn)
            context.session = m_authenticator(request);
        return {found->handler(context), found->pattern, {}};
    } catch (const ApiError &error) {
        return {Reply::failure(error), found->pattern, {}, error.code()};
    } catch (const std::exception &e) {
        // The exception text goes to `fault` only; the client gets the general internal error.
        return {Reply::failure(ApiError::internal()), found->pattern, QString::fromUtf8(e.what())};
    } catch (...) {
        return {Reply::failure(ApiError::internal()), found->pattern,
                QStringLiteral("unknown failure")};
    }
}

} // namespace orvat::standin
