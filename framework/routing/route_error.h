#pragma once

#include <QString>

namespace orvat {

// Why a navigation ended on the error page instead of a route's page.
struct RouteError
{
    enum class Kind {
        NotFound,       // no route matches the location (or it is not an absolute path)
        RedirectLoop,   // a redirect led back to a location already visited
        RedirectLimit,  // more consecutive redirects than the router allows
        RedirectFailed, // a redirect threw
        BuildFailed,    // the page builder threw or built nothing
    };

    Kind kind = Kind::NotFound;
    QString location; // the location that failed
    QString message;  // for logs and developers, not for users

    static QString kindName(Kind kind);
};

} // namespace orvat
