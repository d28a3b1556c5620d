#pragma once

#include "framework/logging/logger.h"
#include "route.h"

namespace orvat {

struct RouterConfig
{
    std::vector<RouteEntry> routes;
    QString initialLocation = QStringLiteral("/");
    // Runs on every navigation and refresh, before the routes' own redirects,
    // also for a location no route matches.
    Redirect redirect;
    // Consecutive redirects allowed for one navigation; one more is an error.
    int redirectLimit = 5;
    // The page for a failed navigation (state.error is set); empty: a plain page.
    PageBuilder errorBuilder;
    Logger logger;
};

} // namespace orvat
