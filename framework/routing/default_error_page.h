#pragma once

#include "route_state.h"

#include <QWidget>

namespace orvat {

// The page of a failed navigation when the app gives no error builder.
class DefaultErrorPage : public QWidget
{
    Q_OBJECT
public:
    explicit DefaultErrorPage(const RouteState &state, QWidget *parent = nullptr);
};

} // namespace orvat
