#pragma once

#include "framework/routing/route.h"
#include "framework/routing/route_state.h"

#include <memory>
#include <vector>

class QWidget;

namespace orvat {

class AppLifecycle;
class Clock;
class ProviderContainer;

// What a route's page is built from besides its route state.
struct RoutePageContext
{
    ProviderContainer *container = nullptr;
};

// Builds the page of one route.
using RoutePageFactory = QWidget *(*)(const RoutePageContext &, const RouteState &);

// What the route table needs from the app besides the page factories.
struct AppRouteContext
{
    RoutePageContext pages;
    AppLifecycle *lifecycle = nullptr;
    std::shared_ptr<Clock> clock;
};

// Every route of the app, in the order the router tries them (literal routes
// before the parameter routes that could also match them), the five-branch
// main shell last. A page is one entry of the table in app_route_table.cpp:
// its path (an `AppRoutes` location or an `AppRoutePatterns` pattern), its
// name and its factory; a page inside the shell is listed right after the
// page it nests under (a tab, or a page under one), whose path is a prefix of
// its own.
std::vector<RouteEntry> appRouteTable(AppRouteContext context);

// The factory the table holds for `path`, exactly as the table spells it;
// null when it holds none.
RoutePageFactory appRoutePageFactory(const QString &path);

} // namespace orvat
