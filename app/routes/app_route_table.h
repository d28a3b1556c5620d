#pragma once

#include "framework/routing/route.h"
#include "route_pages.h"

#include <memory>
#include <vector>

namespace orvat {

class AppLifecycle;
class Clock;

// What the route table needs from the app besides the page factories.
struct AppRouteContext
{
    RoutePageContext pages;
    AppLifecycle *lifecycle = nullptr;
    std::shared_ptr<Clock> clock;
};

// Every route of the app, in the order the router tries them (literal routes
// before the parameter routes that could also match them), the five-branch
// main shell last.
std::vector<RouteEntry> appRouteTable(AppRouteContext context);

} // namespace orvat
