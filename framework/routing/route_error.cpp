/*
 * Turns an error kind into a fixed snake_case name; the switch has no default, and a value outside
 * the enumeration falls through to "unknown".
 */
#include "route_error.h"

namespace orvat {

QString RouteError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::NotFound:
        return QStringLiteral("not_found");
    case Kind::RedirectLoop:
        return QStringLiteral("redirect_loop");
    case Kind::RedirectLimit:
        return QStringLiteral("redirect_limit");
    case Kind::RedirectFailed:
        return QStringLiteral("redirect_failed");
    case Kind::BuildFailed:
        return QStringLiteral("build_failed");
    }
    return QStringLiteral("unknown");
}

} // namespace orvat
