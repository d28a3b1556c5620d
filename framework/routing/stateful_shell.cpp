/*
 * Answers queries about a shell's branches from their navigators and the route node, and leaves
 * switching to the router.
 */
#include "stateful_shell.h"

#include "navigator_stack.h"
#include "route_tree.h"
#include "router.h"

namespace orvat {

// m_branches starts empty and must be filled before location(), which indexes it unchecked.
StatefulShell::StatefulShell(Router *router, const ShellNode *node)
    : m_router(router)
    , m_node(node)
{}

StatefulShell::~StatefulShell() = default;

NavigatorStack *StatefulShell::branchNavigator(int index) const
{
    if (index < 0 || index >= branchCount())
        return nullptr;
    return m_branches[index];
}

QString StatefulShell::initialLocation(int index) const
{
    // The bound comes from m_branches, the value from m_node->branches: both must line up by
    // index.
    if (index < 0 || index >= branchCount())
        return {};
    return m_node->branches[index].initialLocation;
}

QString StatefulShell::location() const
{
    const QStringList locations = m_branches[m_index]->locations();
    return locations.isEmpty() ? QString() : locations.back();
}

void StatefulShell::goBranch(int index, BranchLocation where)
{
    // Null once the router is destroyed; the call then does nothing.
    if (m_router)
        m_router->goBranch(this, index, where);
}

} // namespace orvat
