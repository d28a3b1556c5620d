#include "plugin_keys.h"

namespace orvat {

QStringList pluginRegistrationOrder()
{
    return {};
}

} // namespace orvat
