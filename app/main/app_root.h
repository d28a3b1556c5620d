#pragma once

class QWidget;

namespace orvat {

class EngineHost;

// The module's root widget: the provider scope holding the app's state, with
// the engine's messenger and log, around the first page and the environment
// badge. Returns at once; the preferences open in the background.
QWidget *createAppRoot(EngineHost &host);

} // namespace orvat
