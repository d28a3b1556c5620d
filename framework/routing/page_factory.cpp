/*
 * Turns route nodes into page records that hold a widget, its state and an id. Builders supplied
 * by the app may throw or return null, and each such case has a fallback: a failed page becomes an
 * error page, a failed error page the default one, and a failed shell part a plain container.
 * Every widget stored in a record first passes through adopt(), which ties it to its navigator and
 * router.
 */
#include "page_factory.h"

#include "branch_container.h"
#include "default_error_page.h"
#include "framework/logging/exception_log_text.h"
#include "navigator_stack.h"
#include "navigator_view.h"

namespace orvat {

namespace {
const QString kLogTag = QStringLiteral("orvat.router");

} // namespace

PageFactory::PageFactory(Router *router, std::shared_ptr<const RouteTree> tree,
                         PageBuilder errorBuilder, Logger logger)
    : m_router(router)
    , m_tree(std::move(tree))
    , m_errorBuilder(std::move(errorBuilder))
    , m_logger(std::move(logger))
{}

std::unique_ptr<PageRecord> PageFactory::newRecord(RouteState state)
{
    auto record = std::make_unique<PageRecord>();
    record->id = m_nextId++;
    record->state = std::move(state);
    return record;
}

void PageFactory::adopt(QWidget *widget, NavigatorStack *stack) const
{
    // NavigatorStack::of() finds this property by walking up from a widget inside the page. The
    // QPointer reads as null once the stack is gone.
    widget->setProperty(kNavigatorProperty, QVariant::fromValue(QPointer<NavigatorStack>(stack)));
    widget->setProperty(kRouterProperty, QVariant::fromValue(QPointer<Router>(m_router)));
}

std::unique_ptr<PageRecord> PageFactory::errorPage(RouteState state, NavigatorStack *stack)
{
    auto record = newRecord(std::move(state));
    QWidget *widget = nullptr;
    if (m_errorBuilder) {
        // An exception here is only logged, and like a null result it leads to the default page,
        // so the record still gets a widget.
        try {
            widget = m_errorBuilder(record->state);
        } catch (...) {
            m_logger.log(kLogTag, QStringLiteral("error_page_failed error=%1")
                                      .arg(exceptionLogText(std::current_exception())));
        }
    }
    if (!widget)
        widget = new DefaultErrorPage(record->state);
    adopt(widget, stack);
    record->widget = widget;
    return record;
}

std::unique_ptr<PageRecord> PageFactory::page(const RouteNode *node, RouteState state,
                                              NavigatorStack *stack)
{
    QString failure;
    QWidget *widget = nullptr;
    if (!node->builder) {
        failure = QStringLiteral("the route builds no page");
    } else {
        try {
            // The state is passed without being moved, since both the error path and the new
            // record need it afterwards.
            widget = node->builder(state);
            if (!widget)
                failure = QStringLiteral("the page builder built nothing");
        } catch (...) {
            failure = exceptionLogText(std::current_exception());
        }
    }
    if (!failure.isEmpty()) {
        // The error takes its own copy of the URI before the state is moved into errorPage().
        state.error = RouteError{RouteError::Kind::BuildFailed, state.uri,
                                 QStringLiteral("page builder failed: ") + failure};
        return errorPage(std::move(state), stack);
    }
    auto record = newRecord(std::move(state));
    // Set only for a page that was built; the failure path has returned without it.
    record->node = node;
    adopt(widget, stack);
    record->widget = widget;
    return record;
}

std::unique_ptr<PageRecord> PageFactory::shell(const ShellNode *node, NavigatorStack *stack)
{
    auto record = newRecord({});
    record->shellNode = node;
    record->shell.reset(new StatefulShell(m_router, node));
    StatefulShell *shell = record->shell.get();
    shell->m_tree = m_tree;
    QList<NavigatorView *> views;
    for (std::size_t b = 0; b < node->branches.size(); ++b) {
        // The shell is the QObject parent, so the branch navigators are deleted with it. They
        // start without pages, and their views follow through the changed signal.
        auto *branch = new NavigatorStack(m_router, shell);
        shell->m_branches.push_back(branch);
        views << new NavigatorView(branch);
        shell->m_views << views.back();
    }
    // A failing container or frame still leaves a working shell.
    QWidget *container = nullptr;
    if (node->containerBuilder) {
        try {
            container = node->containerBuilder(shell, views);
        } catch (...) {
            m_logger.log(kLogTag, QStringLiteral("shell_container_failed error=%1")
                                      .arg(exceptionLogText(std::current_exception())));
        }
    }
    if (!container)
        container = new BranchContainer(shell, views);
    QWidget *page = nullptr;
    if (node->builder) {
        try {
            page = node->builder(shell, container);
        } catch (...) {
            m_logger.log(kLogTag, QStringLiteral("shell_page_failed error=%1")
                                      .arg(exceptionLogText(std::current_exception())));
        }
    }
    // Without a page around it, the container itself serves as the shell's page.
    if (!page)
        page = container;
    // The shell page belongs to the outer stack, while pages inside a branch are adopted with the
    // stack they are built for. A lookup from a branch page therefore stops at the branch, and one
    // from the shell's own frame reaches the outer navigator.
    adopt(page, stack);
    record->widget = page;
    return record;
}

} // namespace orvat
