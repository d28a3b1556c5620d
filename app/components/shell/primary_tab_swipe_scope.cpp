/*
 * Finds the swipe controller for a page by its place in the widget tree. The scope wraps a child
 * without margins, and a widget below it climbs the parent chain to reach the controller.
 */
#include "primary_tab_swipe_scope.h"

#include <QVBoxLayout>

namespace orvat {

PrimaryTabSwipeScope::PrimaryTabSwipeScope(PrimaryTabSwipeController *controller, QWidget *child,
                                           QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("primary-tab-swipe-scope"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

PrimaryTabSwipeController *PrimaryTabSwipeScope::maybeOf(const QWidget *widget)
{
    // The search starts at the widget itself, and the nearest enclosing scope wins.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto *scope = qobject_cast<const PrimaryTabSwipeScope *>(w))
            return scope->m_controller;
    }
    return nullptr;
}

} // namespace orvat
