#pragma once

#include "pending_result.h"
#include "route_tree.h"
#include "router.h"

#include <QPointer>
#include <QWidget>

namespace orvat {

// Dynamic properties by which a widget finds its navigator and router.
inline constexpr char kNavigatorProperty[] = "orvat_navigator";
inline constexpr char kRouterProperty[] = "orvat_router";

// One page on a navigator: what it was built from and what it owes its pusher.
struct PageRecord
{
    quint64 id = 0;
    RouteState state;
    const RouteNode *node = nullptr;      // null for the error page and the shell
    const ShellNode *shellNode = nullptr; // set for the shell's page
    std::unique_ptr<StatefulShell> shell; // the shell's branches, for the shell's page
    QPointer<QWidget> widget;
    std::optional<PendingResult> completion; // the awaited result of the push that made it
    LeaveGuard leaveGuard;
    bool guardRunning = false;

    bool isError() const { return state.error.has_value(); }
};

} // namespace orvat
