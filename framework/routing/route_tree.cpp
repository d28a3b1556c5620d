/*
 * Compiles the declared routes into a tree of nodes, throwing std::invalid_argument for a table it
 * refuses, and then matches locations against it. The constructor sends each route through
 * compile(), which recurses into the children and passes down the pattern, parameter names and
 * navigator choice. match() tries the entries in order, depth first with backtracking, and records
 * one level per node from the outermost to the leaf. stateAt() turns a level into the state that
 * redirects see. Matched levels point into the tree, so a match must not outlive it.
 */
#include "route_tree.h"

#include <algorithm>
#include <stdexcept>

namespace orvat {

namespace {
[[noreturn]] void refuse(const QString &why)
{
    throw std::invalid_argument("route table: " + why.toStdString());
}

bool isParameter(const QString &segment)
{
    return segment.startsWith(QLatin1Char(':'));
}

// Declared ahead because the two matchers call each other, one level of the tree per round.
bool matchNodes(const std::vector<std::unique_ptr<RouteNode>> &nodes, const RouteLocation &location,
                qsizetype start, RouteMatch &out);

// Matches the node's segments from `start` on, then needs either the end of the location or a
// matching child. On failure `out` is left as it was found, which lets the caller go on to the
// next sibling.
bool matchNode(const RouteNode &node, const RouteLocation &location, qsizetype start,
               RouteMatch &out)
{
    const QStringList &actual = location.segments();
    const qsizetype end = start + node.segments.size();
    if (end > actual.size())
        return false;
    MatchedLevel level;
    level.node = &node;
    // Each level carries its ancestors' parameters too, so the leaf's level has the full set.
    if (!out.levels.empty())
        level.parameters = out.levels.back().parameters;
    for (qsizetype i = 0; i < node.segments.size(); ++i) {
        const QString &pattern = node.segments.at(i);
        const QString &segment = actual.at(start + i);
        // Literals are compared with the decoded segment, and parameters take the decoded text.
        if (isParameter(pattern))
            level.parameters.insert(pattern.mid(1), segment);
        else if (pattern != segment)
            return false;
    }
    // Built from the raw segments to keep the encoding. For "/posts/3/comments", a node
    // "posts/:post_id" has end 2 and the path "/posts/3"; a node "/" has end 0 and the path "/".
    level.path = QLatin1Char('/') + location.rawSegments().mid(0, end).join(QLatin1Char('/'));
    out.levels.push_back(std::move(level));
    // A route without page or redirect only groups its children: it is never the leaf.
    const bool canBeLeaf = node.builder || node.redirect.isSet();
    // Children are tried even when the location is used up, since a child with an empty path takes
    // no segment and can still be the leaf.
    if ((end == actual.size() && canBeLeaf) || matchNodes(node.children, location, end, out))
        return true;
    out.levels.pop_back();
    return false;
}

bool matchNodes(const std::vector<std::unique_ptr<RouteNode>> &nodes, const RouteLocation &location,
                qsizetype start, RouteMatch &out)
{
    for (const auto &node : nodes) {
        if (matchNode(*node, location, start, out))
            return true;
    }
    return false;
}
} // namespace

// Only the leaf gets the query and the full uri; an outer level sees just its own part of the
// path. An index out of range throws from at().
RouteState RouteMatch::stateAt(std::size_t index, const RouteLocation &location,
                               const std::any &extra) const
{
    const MatchedLevel &level = levels.at(index);
    const bool leaf = index + 1 == levels.size();
    RouteState state;
    state.uri = leaf ? location.uri() : level.path;
    state.path = level.path;
    state.pattern = level.node->pattern;
    state.name = level.node->name;
    state.pathParameters = level.parameters;
    if (leaf)
        state.query = location.query();
    state.extra = extra;
    return state;
}

// Needs at least one level, which a match returned by RouteTree::match() has.
RouteState RouteMatch::leafState(const RouteLocation &location, const std::any &extra) const
{
    return stateAt(levels.size() - 1, location, extra);
}

RouteTree::RouteTree(const std::vector<RouteEntry> &routes)
{
    for (const RouteEntry &entry : routes) {
        Entry compiled;
        if (const auto *route = std::get_if<Route>(&entry)) {
            compiled.route = compile(*route, QString(), {}, PageNavigator::Nearest, nullptr, -1);
        } else {
            const auto &shellRoute = std::get<ShellRoute>(entry);
            if (shellRoute.branches.empty())
                refuse(QStringLiteral("a shell needs at least one branch"));
            // Held by pointer so that its address, stored in the nodes compiled below, stays valid
            // when the entry is moved into m_entries.
            compiled.shell = std::make_unique<ShellNode>();
            ShellNode &shell = *compiled.shell;
            shell.builder = shellRoute.builder;
            shell.containerBuilder = shellRoute.containerBuilder;
            for (std::size_t b = 0; b < shellRoute.branches.size(); ++b) {
                const ShellBranch &branch = shellRoute.branches[b];
                if (branch.routes.empty())
                    refuse(QStringLiteral("shell branch %1 has no route").arg(b));
                ShellNode::Branch node;
                for (const Route &route : branch.routes)
                    node.routes.push_back(compile(route, QString(), {}, PageNavigator::Nearest,
                                                  &shell, static_cast<int>(b)));
                node.initialLocation = branch.initialLocation;
                if (node.initialLocation.isEmpty()) {
                    const RouteNode &first = *node.routes.front();
                    // A pattern can serve as a location only when it has no parameters: "/mine"
                    // can be opened as it is, "/posts/:post_id" can't.
                    if (std::any_of(first.segments.cbegin(), first.segments.cend(), isParameter))
                        refuse(QStringLiteral("shell branch %1 needs an initial location").arg(b));
                    node.initialLocation = first.pattern;
                }
                shell.branches.push_back(std::move(node));
            }
        }
        m_entries.push_back(std::move(compiled));
    }
}

RouteTree::~RouteTree() = default;

// Checks one route and builds its node, then its children. A null parentPattern marks a top-level
// route; a compiled pattern starts with "/", so a child's is never null. `parentParameters` is a
// copy, so names pass down to descendants but not across to siblings.
std::unique_ptr<RouteNode> RouteTree::compile(const Route &route, const QString &parentPattern,
                                              QStringList parentParameters, PageNavigator inherited,
                                              const ShellNode *shell, int branch)
{
    const bool topLevel = parentPattern.isNull();
    QString path = route.path;
    if (topLevel != path.startsWith(QLatin1Char('/')))
        refuse(topLevel ? QStringLiteral("top-level path must start with /: ") + path
                        : QStringLiteral("child path must be relative: ") + path);
    if (topLevel)
        path.remove(0, 1);
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);

    auto node = std::make_unique<RouteNode>();
    node->segments = path.isEmpty() ? QStringList() : path.split(QLatin1Char('/'));
    for (const QString &segment : std::as_const(node->segments)) {
        if (segment.isEmpty() || segment == QLatin1String(":"))
            refuse(QStringLiteral("empty segment in ") + route.path);
        if (isParameter(segment)) {
            // A repeated name would overwrite the outer value while matching, so "/posts/:id" with
            // a child "comments/:id" is refused.
            if (parentParameters.contains(segment.mid(1)))
                refuse(QStringLiteral("parameter used twice: ") + segment);
            parentParameters << segment.mid(1);
        }
    }
    // Keeps a child "mine" of "/" at "/mine" instead of "//mine". A child with an empty path
    // shares its parent's pattern.
    const QString base = parentPattern == QLatin1String("/") ? QString() : parentPattern;
    node->pattern = node->segments.isEmpty() && !topLevel
                        ? parentPattern
                        : base + QLatin1Char('/') + node->segments.join(QLatin1Char('/'));
    node->name = route.name;
    node->builder = route.builder;
    node->redirect = route.redirect;
    // Once Root is chosen it holds for the whole subtree; a child can't return to Nearest.
    node->navigator = inherited == PageNavigator::Root ? PageNavigator::Root : route.navigator;
    node->shell = shell;
    node->branch = branch;
    if (!route.builder && !route.redirect.isSet() && route.routes.empty())
        refuse(QStringLiteral("route has no page, redirect or child: ") + node->pattern);
    // Names share one map across the table, shell branches included. It stores plain pointers,
    // which stay valid because the nodes are owned through unique_ptr and don't move.
    if (!node->name.isEmpty()) {
        if (m_names.contains(node->name))
            refuse(QStringLiteral("route name used twice: ") + node->name);
        m_names.insert(node->name, node.get());
    }
    for (const Route &child : route.routes)
        node->children.push_back(
            compile(child, node->pattern, parentParameters, node->navigator, shell, branch));
    return node;
}

std::optional<RouteMatch> RouteTree::match(const RouteLocation &location) const
{
    for (const Entry &entry : m_entries) {
        // Fresh for each entry. A failed attempt leaves it empty, so the branches of a shell can
        // share it.
        RouteMatch match;
        if (entry.route) {
            if (matchNode(*entry.route, location, 0, match))
                return match;
            continue;
        }
        // Branches are tried in order and the first match wins, so a location that two branches
        // could show opens in the earlier one.
        for (std::size_t b = 0; b < entry.shell->branches.size(); ++b) {
            if (matchNodes(entry.shell->branches[b].routes, location, 0, match)) {
                match.shell = entry.shell.get();
                match.branch = static_cast<int>(b);
                return match;
            }
        }
    }
    return std::nullopt;
}

} // namespace orvat
