#pragma once

#include <QStringList>

namespace orvat {

// The platform plug-ins' keys in registration order.
QStringList pluginRegistrationOrder();

} // namespace orvat
