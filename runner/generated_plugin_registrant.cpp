#include "generated_plugin_registrant.h"

#include "engine/plugin_registry.h"

namespace orvat {

void registerGeneratedPlugins(PluginRegistry &registry)
{
    (void)registry;
}

} // namespace orvat
