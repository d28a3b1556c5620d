#pragma once

#include "framework/plugins/desktop_drop.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

// Files dragged onto the main window, through the engine's drop plug-in.
std::shared_ptr<DesktopDrop> makeDesktopDrop(Ref &ref);
inline const Provider<std::shared_ptr<DesktopDrop>> desktopDropProvider(makeDesktopDrop);

} // namespace orvat
