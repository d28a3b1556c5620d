#pragma once

#include "route.h"

#include <memory>

namespace orvat {

struct ShellNode;

// A route of the checked table.
struct RouteNode
{
    QStringList segments; // of its own path; ":name" for a parameter
    QString pattern;      // the full pattern from the root, e.g. "/mine/settings"
    QString name;
    PageBuilder builder;
    Redirect redirect;
    PageNavigator navigator = PageNavigator::Nearest; // inherited Root included
    std::vector<std::unique_ptr<RouteNode>> children;
    const ShellNode *shell = nullptr; // the shell whose branch holds it, if any
    int branch = -1;
};

struct ShellNode
{
    struct Branch
    {
        std::vector<std::unique_ptr<RouteNode>> routes;
        QString initialLocation;
    };
    std::vector<Branch> branches;
    std::function<QWidget *(StatefulShell *, QWidget *)> builder;
    std::function<QWidget *(StatefulShell *, const QList<NavigatorView *> &)> containerBuilder;
};

struct MatchedLevel
{
    const RouteNode *node = nullptr;
    QString path;                       // the location up to this route, encoded, without query
    QHash<QString, QString> parameters; // those of this route and its parents
};

// The routes a location passes through, outermost first.
struct RouteMatch
{
    std::vector<MatchedLevel> levels;
    const ShellNode *shell = nullptr;
    int branch = -1;

    // The leaf sees the whole location; an outer level sees its own path, no query.
    RouteState stateAt(std::size_t level, const RouteLocation &location,
                       const std::any &extra) const;
    RouteState leafState(const RouteLocation &location, const std::any &extra) const;
};

// The route table, checked once; throws std::invalid_argument on a malformed table.
class RouteTree
{
public:
    explicit RouteTree(const std::vector<RouteEntry> &routes);
    ~RouteTree();

    std::optional<RouteMatch> match(const RouteLocation &location) const;
    const RouteNode *named(const QString &name) const { return m_names.value(name); }

private:
    struct Entry
    {
        std::unique_ptr<RouteNode> route;
        std::unique_ptr<ShellNode> shell;
    };
    std::unique_ptr<RouteNode> compile(const Route &route, const QString &parentPattern,
                                       QStringList parentParameters, PageNavigator inherited,
                                       const ShellNode *shell, int branch);

    std::vector<Entry> m_entries;
    QHash<QString, const RouteNode *> m_names;
};

} // namespace orvat
