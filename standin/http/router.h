#pragma once

#include "account/auth_session.h"
#include "reply.h"
#include "request.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace orvat::standin {

enum class Access {
    Public,   // anyone; a bearer token, if sent, is not looked at
    SignedIn, // a valid access token is required
};

// What a handler gets: the request, the values of the pattern's "{…}"
// segments in order, and the session of a SignedIn route.
struct RouteContext
{
    const Request &request;
    QStringList params;
    std::optional<AuthSession> session;

    // The session of a SignedIn route.
    const AuthSession &auth() const { return *session; }
};

// A handler answers or throws ApiError; anything else it throws becomes a 500.
using Handler = std::function<Reply(const RouteContext &)>;

// Checks a request's bearer token; throws ApiError (401/403) to refuse it.
using Authenticator = std::function<AuthSession(const Request &)>;

// Routes on method and path. A path that matches no pattern is 404, one that
// matches only under other methods 405; every answer is an envelope.
//
// Every path under "/control/" serves tools on this machine, never a web
// page: before any route is looked for, a request that carries "Origin" or
// "Sec-Fetch-Site" (what browsers add) is refused (403 40301), and so is one
// that writes, or sends a body, without "Content-Type: application/json"
// (415 41500), which a page cannot send without the browser asking first.
class Router
{
public:
    explicit Router(Authenticator authenticator);

    // `pattern` is a path such as "/api/v1/me/items/{id}".
    void add(const QByteArray &method, const QString &pattern, Access access, Handler handler);

    // Every route, method and pattern, in the order added.
    QList<std::pair<QByteArray, QString>> routes() const;

    struct Result
    {
        Reply reply;
        QString route; // the matched pattern, or "-" (safe to log: no ids in it)
        // Set when the handler failed with something other than ApiError.
        QString fault;
        // The refusal's code, for the log (its message may name a parameter,
        // never a value).
        qint64 refusalCode = 0;
    };
    Result dispatch(const Request &request) const;

private:
    struct Route
    {
        QByteArray method;
        QString pattern;
        QStringList segments;
        Access access;
        Handler handler;
    };
    static std::optional<QStringList> match(const Route &route, const QStringList &segments);

    Authenticator m_authenticator;
    std::vector<Route> m_routes;
};

} // namespace orvat::standin
