#pragma once

// The page that stands in for a route a test does not look into: a label that
// shows its location, named after the route's pattern.

#include "framework/routing/route_state.h"

#include <QLabel>

namespace orvat::test {

inline QWidget *labelPage(const RouteState &state)
{
    auto *label = new QLabel(state.uri);
    label->setObjectName(state.pattern);
    return label;
}

} // namespace orvat::test
