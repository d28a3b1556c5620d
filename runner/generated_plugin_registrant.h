#pragma once

namespace orvat {

class PluginRegistry;

// Registers every platform plug-in, in the fixed order the app relies on.
void registerGeneratedPlugins(PluginRegistry &registry);

} // namespace orvat
