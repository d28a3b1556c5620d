#pragma once

#include "route_tree.h"

#include <functional>

namespace orvat {

// Where a navigation ends after its redirects: a match, or an error.
struct Resolution
{
    QString uri; // the final location, normalised when it parses
    std::optional<RouteLocation> location;
    std::optional<RouteMatch> match;
    std::optional<RouteError> error;
    bool redirected = false;
    std::any extra;
};

struct RedirectRules
{
    std::shared_ptr<const RouteTree> tree;
    Redirect global;
    int limit = 5;
};

// Matches `location` and follows the global redirect, then the matched routes'
// own, until a location stays. Stops early (with an unspecified result) once
// `stillWanted` answers false after an await.
QCoro::Task<Resolution> resolveLocation(RedirectRules rules, QString location, std::any extra,
                                        std::function<bool()> stillWanted);

} // namespace orvat
