#pragma once

#include "framework/logging/logger.h"
#include "page_record.h"

namespace orvat {

class NavigatorStack;

// Builds the pages a router puts on its navigators: a route's page (the error
// page when its builder fails), the error page, and a stateful shell with its
// branch navigators. Every widget learns its navigator and router.
class PageFactory
{
public:
    PageFactory(Router *router, std::shared_ptr<const RouteTree> tree, PageBuilder errorBuilder,
                Logger logger);

    // On failure the record is an error page whose state carries the BuildFailed error.
    std::unique_ptr<PageRecord> page(const RouteNode *node, RouteState state,
                                     NavigatorStack *stack);
    std::unique_ptr<PageRecord> errorPage(RouteState state, NavigatorStack *stack);
    std::unique_ptr<PageRecord> shell(const ShellNode *node, NavigatorStack *stack);

private:
    std::unique_ptr<PageRecord> newRecord(RouteState state);
    void adopt(QWidget *widget, NavigatorStack *stack) const;

    Router *m_router;
    std::shared_ptr<const RouteTree> m_tree;
    PageBuilder m_errorBuilder;
    Logger m_logger;
    quint64 m_nextId = 1;
};

} // namespace orvat
