#pragma once

#include "redirect.h"

#include <QList>
#include <functional>
#include <variant>
#include <vector>

class QWidget;

namespace orvat {

class NavigatorView;
class StatefulShell;

// Builds a page from the matched state. The router owns what it returns.
// It may throw (e.g. RouteState::pathInteger on a malformed id): the error page shows.
using PageBuilder = std::function<QWidget *(const RouteState &)>;

// Which navigator shows a route's page: the nearest one (a shell branch's, or
// the root's outside a shell), or the root one above the shell.
enum class PageNavigator { Nearest, Root };

// One route. Top-level paths are absolute ("/posts/:post_id"); child paths are
// relative to their parent ("settings" under "/mine"). ":name" segments are
// parameters. Routes are tried in declaration order, depth first: declare a
// literal route before a parameter route that could also match it.
struct Route
{
    QString path;
    QString name;        // for Router::namedLocation; unique across the table
    PageBuilder builder; // may be empty for a route that only redirects or groups children
    Redirect redirect;   // runs after the global redirect, parents first
    std::vector<Route> routes;
    PageNavigator navigator = PageNavigator::Nearest; // children of a Root route follow it
};

// One branch of a stateful shell: its routes (absolute paths) and where it starts.
struct ShellBranch
{
    std::vector<Route> routes;
    QString initialLocation; // empty: the first route's path (which must have no parameters)
};

// A shell with one navigator per branch; each branch keeps its own stack of
// pages while another is shown.
struct ShellRoute
{
    std::vector<ShellBranch> branches;
    // The page around the branch container (tab bar and the like); empty: the container itself.
    std::function<QWidget *(StatefulShell *shell, QWidget *branchContainer)> builder;
    // Lays out the branch navigators; empty: only the current branch is shown.
    std::function<QWidget *(StatefulShell *shell, const QList<NavigatorView *> &navigators)>
        containerBuilder;
};

using RouteEntry = std::variant<Route, ShellRoute>;

} // namespace orvat
